#pragma once
// The game vendor's Java runtime documents: the runtime index (which runtime
// version each component has per platform) and a runtime's file manifest.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

struct RuntimeManifestRef {
  std::string sha1;
  std::string url;
};

struct RuntimeVersion {
  std::string name;
};

struct RuntimeEntry {
  RuntimeManifestRef manifest;
  RuntimeVersion version;
};

struct RuntimeRaw {
  std::string sha1;        // empty: not checked
  std::uint64_t size = 0;  // 0: unknown
  std::string url;
};

struct RuntimeDownloads {
  RuntimeRaw raw;
};

struct RuntimeFile {
  std::string type;  // "file", "directory", "link"; anything else is passed over
  bool executable = false;
  std::optional<RuntimeDownloads> downloads;
  std::optional<std::string> target;
};

struct RuntimeManifest {
  std::map<std::string, RuntimeFile> files;  // by path inside the runtime folder
};

json::ReadResult<RuntimeManifestRef> read_node(const json::Node& n, json::Road road,
                                               std::type_identity<RuntimeManifestRef>);
json::ReadResult<RuntimeVersion> read_node(const json::Node& n, json::Road road,
                                           std::type_identity<RuntimeVersion>);
json::ReadResult<RuntimeEntry> read_node(const json::Node& n, json::Road road,
                                         std::type_identity<RuntimeEntry>);
json::ReadResult<RuntimeRaw> read_node(const json::Node& n, json::Road road,
                                       std::type_identity<RuntimeRaw>);
json::ReadResult<RuntimeDownloads> read_node(const json::Node& n, json::Road road,
                                             std::type_identity<RuntimeDownloads>);
json::ReadResult<RuntimeFile> read_node(const json::Node& n, json::Road road,
                                        std::type_identity<RuntimeFile>);
json::ReadResult<RuntimeManifest> read_node(const json::Node& n, json::Road road,
                                            std::type_identity<RuntimeManifest>);

// The first entry of `component` under `platform` in the index, or none when
// the index has no such entry or it does not read.
std::optional<RuntimeEntry> runtime_entry(const json::Value& index, std::string_view platform,
                                          std::string_view component);
// The text of a manifest file.
Result<RuntimeManifest> read_runtime_manifest(std::string_view text);

}  // namespace quarn
