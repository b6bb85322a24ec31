#pragma once
// An install plan: what plan_install works out and apply_plan carries out.
// The web UI shows it and hands it back unchanged, so one table describes
// it both ways: written with every member (absent ones as null), read back
// with the nine members a file can't do without required.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/json.hpp"

namespace quarn {

struct PlannedFile {
  std::string project_id;  // the version's project id, never a slug
  std::string version_id;
  std::string title;
  std::optional<std::string> icon_url;
  std::string version_number;
  std::string file_name;
  std::string url;
  std::optional<std::string> sha1;
  std::optional<std::string> sha512;
  std::uint64_t size = 0;
  std::string project_type;  // "mod" for every dependency
  std::string reason;        // "requested", "dependency" or "update"
  std::optional<std::string> required_by;
  std::optional<std::string> replaces;  // the content key of the file it replaces

  bool operator==(const PlannedFile&) const = default;
};

struct InstallPlan {
  std::string instance_id;
  std::vector<PlannedFile> files;
  std::vector<std::string> warnings;
  std::vector<std::string> conflicts;
  std::vector<std::string> skipped;

  bool operator==(const InstallPlan&) const = default;
};

// Found by the toolkit. Reading requires all five plan members and the nine
// file members; iconUrl, sha1, sha512, requiredBy and replaces may be
// missing or null.
json::ReadResult<PlannedFile> read_node(const json::Node& n, json::Road road,
                                        std::type_identity<PlannedFile>);
json::ReadResult<InstallPlan> read_node(const json::Node& n, json::Road road,
                                        std::type_identity<InstallPlan>);
void write_node(json::Writer& w, const PlannedFile& f);
void write_node(json::Writer& w, const InstallPlan& p);
std::string ts_node(json::TsSink& ts, std::type_identity<PlannedFile>);
std::string ts_node(json::TsSink& ts, std::type_identity<InstallPlan>);

}  // namespace quarn
