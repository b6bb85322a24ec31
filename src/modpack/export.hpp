#pragma once
// An instance written as a .mrpack: content Modrinth serves is listed for
// download, everything else chosen is packed under "overrides/".

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "content/content_index.hpp"
#include "instances/record.hpp"
#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

struct ContentLocks;
struct Core;

struct ExportOptions {
  std::string name;
  std::string version;
  std::optional<std::string> summary;
  std::vector<std::string> include;  // top-level names in the game folder, in order
  std::string out_path;
};

// Object or positional form (five values), value road.
std::string ts_node(json::TsSink& ts, std::type_identity<ExportOptions>);
json::ReadResult<ExportOptions> read_node(const json::Node& n, json::Road road,
                                          std::type_identity<ExportOptions>);

// Blocking: writes the archive, which appears at `out_path` only when
// complete; returns `out_path` as given.
Result<std::string> export_mrpack_worker(const Core& core, const Instance& instance,
                                         const ExportOptions& options, const ContentIndex& index);

// The command: loads the instance, refreshes its content index, then packs
// under an "export" task; gives the archive's path.
Result<std::string> export_modpack(const Core& core, ContentLocks& locks, const std::string& id,
                                   const ExportOptions& options);

}  // namespace quarn
