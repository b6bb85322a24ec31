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

// An artifact writes all four members, downloads both parts (null when
// absent); a library leaves its absent members out, as the game's documents do.
json::ReadResult<Artifact> read_node(const json::Node& n, json::Road road,
                                     std::type_identity<Artifact>);
void write_node(json::Writer& w, const Artifact& a);
json::ReadResult<LibraryDownloads> read_node(const json::Node& n, json::Road road,
                                             std::type_identity<LibraryDownloads>);
void write_node(json::Writer& w, const LibraryDownloads& d);
json::ReadResult<Library> read_node(const json::Node& n, json::Road road,
                                    std::type_identity<Library>);
void write_node(json::Writer& w, const Library& lib);

}  // namespace quarn
