#pragma once
// Modrinth's records as they travel through the program, with Modrinth's own
// key names. Reading: keys in any order, unknown keys ignored, a key given
// twice refused, null only where a member is optional.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/json.hpp"

namespace quarn {

struct MrProject {
  std::string id;  // required
  // Nullable and not required in Modrinth's own description of a project:
  // one without it must not spoil a batch of projects.
  std::optional<std::string> slug;
  std::string title;  // required
  std::string description;
  std::optional<std::string> icon_url;
  std::string project_type;  // required
};

struct MrDependency {
  std::optional<std::string> version_id;
  std::optional<std::string> project_id;
  std::optional<std::string> file_name;
  std::string dependency_type;  // required: "required", "optional", "incompatible", "embedded"
};

struct MrFile {
  std::string url;       // required
  std::string filename;  // required
  bool primary = false;
  json::TextMap hashes;  // required: algorithm ("sha1", "sha512") → hex digest
  std::uint64_t size = 0;
};

struct MrVersion {
  std::string id;              // required
  std::string project_id;      // required
  std::string name;            // required
  std::string version_number;  // required
  std::vector<std::string> game_versions;
  std::vector<std::string> loaders;
  std::string version_type;  // "release", "beta", "alpha", as sent
  std::vector<MrDependency> dependencies;
  std::vector<MrFile> files;  // required
  std::string date_published;
  std::uint64_t downloads = 0;
};

// Versions are plain values: a copy is independent.
inline MrVersion clone_mr_version(const MrVersion& v) {
  return v;
}

// Found by the toolkit.
json::ReadResult<MrProject> read_node(const json::Node& n, json::Road road,
                                      std::type_identity<MrProject>);
json::ReadResult<MrDependency> read_node(const json::Node& n, json::Road road,
                                         std::type_identity<MrDependency>);
json::ReadResult<MrFile> read_node(const json::Node& n, json::Road road,
                                   std::type_identity<MrFile>);
json::ReadResult<MrVersion> read_node(const json::Node& n, json::Road road,
                                      std::type_identity<MrVersion>);

// Compact, every member in table order, absent ones as null, `hashes` as a
// compact object.
void write_node(json::Writer& w, const MrDependency& d);
void write_node(json::Writer& w, const MrFile& f);
void write_node(json::Writer& w, const MrVersion& v);
std::string ts_node(json::TsSink& ts, std::type_identity<MrDependency>);
std::string ts_node(json::TsSink& ts, std::type_identity<MrFile>);
std::string ts_node(json::TsSink& ts, std::type_identity<MrVersion>);

}  // namespace quarn
