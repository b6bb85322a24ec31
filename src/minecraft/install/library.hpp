#pragma once
// Library records: one entry of a version document's `libraries` list (also
// of a loader installer's profile), named by its Maven coordinate.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "minecraft/install/rules.hpp"
#include "util/json.hpp"

namespace quarn {

struct Artifact {
  std::optional<std::string> path;  // relative to the libraries folder, "/"-separated
  std::optional<std::string> sha1;
  std::optional<std::uint64_t> size;
  std::string url;  // a missing key reads as the empty text
  bool operator==(const Artifact&) const = default;
};

struct LibraryDownloads {
  std::optional<Artifact> artifact;
  std::optional<std::map<std::string, Artifact>> classifiers;
  bool operator==(const LibraryDownloads&) const = default;
};

struct Library {
  std::string name;
  std::optional<LibraryDownloads> downloads;
  std::optional<std::string> url;
  std::optional<RuleList> rules;
  std::optional<std::map<std::string, std::string>> natives;
  std::optional<json::Value> extract;  // kept as read, never acted on
  std::optional<std::string> sha1;
  std::optional<std::uint64_t> size;
  bool operator==(const Library&) const = default;
};

json::ReadResult<Artifact> read_node(const json::Node& n, json::Road road,
                                     std::type_identity<Artifact>);
json::ReadResult<LibraryDownloads> read_node(const json::Node& n, json::Road road,
                                             std::type_identity<LibraryDownloads>);
json::ReadResult<Library> read_node(const json::Node& n, json::Road road,
                                    std::type_identity<Library>);

// A JSON array of libraries, on either road ("a sequence" otherwise).
json::ReadResult<std::vector<Library>> read_library(const json::Node& n, json::Road road);
// The value road from a parsed value.
Result<std::vector<Library>> libraries_from_value(const json::Value& value);

// The member "libraries" with the list; a library leaves its absent members
// out, its downloads always carry both parts and an artifact all four.
void write_libraries(json::Writer& w, const std::vector<Library>& libraries);
void write_artifact(json::Writer& w, const Artifact& a);
// One member whose value is an optional unsigned number: digits or null.
void write_opt_u64_field(json::Writer& w, std::string_view key,
                         const std::optional<std::uint64_t>& v);

}  // namespace quarn
