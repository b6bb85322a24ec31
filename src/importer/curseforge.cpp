#include "importer/curseforge.hpp"

#include "importer/reader_common.hpp"
#include "platform/system_memory.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;
using json::Node;

namespace {

// "forge-47.2.0" or "fabric-0.15.3-1.20.1": the loader before the first
// "-", its version after it less a trailing "-{game version}".
void split_curseforge_loader(std::string_view name, std::string_view game_version,
                             FoundInstance& found) {
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos) {
    found.loader = map_external_loader(name);
    return;
  }
  found.loader = map_external_loader(name.substr(0, dash));
  std::string_view rest = name.substr(dash + 1);
  const std::string suffix = "-" + std::string(game_version);
  if (rest.ends_with(suffix)) rest.remove_suffix(suffix.size());
  if (!rest.empty()) found.loader_version = std::string(rest);
}

}  // namespace

std::optional<FoundInstance> read_curseforge_instance(const fs::path& folder) {
  auto doc = read_json_file(folder / "minecraftinstance.json");
  if (!doc) return std::nullopt;
  const Node* root = &*doc;
  const Node* base = found_object(root, "baseModLoader");

  FoundInstance found;
  found.source = "CurseForge";
  found.path = path_text(folder);
  auto name = found_text(root, "name");
  found.name = name && !is_blank(*name) ? *name : folder_display_name(folder);

  auto version = found_text(root, "gameVersion");
  if (!version) version = found_text(base, "minecraftVersion");
  found.game_version =
      version && !version->empty() ? FoundVersion::exact(*version) : FoundVersion::unknown();
  if (auto loader = found_text(base, "name"))
    split_curseforge_loader(*loader, found.game_version.id, found);

  if (auto last = found_text(root, "lastPlayed")) found.last_played = parse_rfc3339_millis(*last);
  const Node* override_memory = json::last_member(*root, "isMemoryOverride");
  if (override_memory && override_memory->type == Node::Type::Bool && override_memory->boolean)
    if (auto mb = found_count(root, "allocatedMemory"))
      found.memory_mb = accept_memory_mb(*mb, total_memory_bytes());

  found.copy_filter = {false, {"minecraftinstance.json", "profileImage", ".curseclient"}};
  found.game_dir = folder;
  return finish_external_instance(std::move(found));
}

}  // namespace quarn
