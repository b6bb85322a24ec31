#include "importer/atlauncher.hpp"

#include "importer/reader_common.hpp"
#include "platform/system_memory.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;
using json::Node;

namespace {

// The root object of the file when it holds `marker`, of any type.
std::optional<Node> marked_root(const fs::path& file, std::string_view marker) {
  auto doc = read_json_file(file);
  if (!doc || doc->type != Node::Type::Object || !json::last_member(*doc, marker))
    return std::nullopt;
  return doc;
}

FoundVersion version_from(const std::optional<std::string>& id) {
  return id && !id->empty() ? FoundVersion::exact(*id) : FoundVersion::unknown();
}

std::string name_or_folder(const std::optional<std::string>& name, const fs::path& folder) {
  return name && !is_blank(*name) ? *name : folder_display_name(folder);
}

std::optional<std::uint32_t> launcher_memory(const Node* n, std::string_view key) {
  auto mb = found_count(n, key);
  if (!mb) return std::nullopt;
  return accept_memory_mb(*mb, total_memory_bytes());
}

}  // namespace

std::optional<FoundInstance> read_atlauncher_instance(const fs::path& folder) {
  auto root = marked_root(folder / "instance.json", "launcher");
  if (!root) return std::nullopt;
  const Node* launcher = json::last_member(*root, "launcher");
  if (launcher->type != Node::Type::Object) launcher = nullptr;

  FoundInstance found;
  found.source = "ATLauncher";
  found.path = path_text(folder);
  found.name = name_or_folder(found_text(launcher, "name"), folder);
  auto id = found_text(&*root, "id");
  found.game_version = version_from(id ? id : found_text(&*root, "minecraftVersion"));
  if (const Node* loader = found_object(launcher, "loaderVersion")) {
    found.loader = map_external_loader(found_text(loader, "type").value_or("vanilla"));
    found.loader_version = found_text(loader, "version");
  }
  if (auto last = found_text(launcher, "lastPlayed"))
    found.last_played = parse_rfc3339_millis(*last);
  found.play_time_secs = found_count(launcher, "totalPlayTime").value_or(0);
  found.memory_mb = launcher_memory(launcher, "maximumMemory");
  found.copy_filter = {false,
                       {"instance.json", "bin", "libraries", "versions", "assets", "disabledmods"}};
  found.game_dir = folder;
  return finish_external_instance(std::move(found));
}

std::optional<FoundInstance> read_gdlauncher_instance(const fs::path& folder) {
  auto root = marked_root(folder / "instance.json", "game_configuration");
  if (!root) return std::nullopt;
  const Node* standard =
      found_object(found_object(found_object(&*root, "game_configuration"), "version"), "Standard");

  FoundInstance found;
  found.source = "GDLauncher";
  found.path = path_text(folder);
  found.name = name_or_folder(found_text(&*root, "name"), folder);
  found.game_version = version_from(found_text(standard, "release"));
  const Node* loaders = standard ? json::last_member(*standard, "modloaders") : nullptr;
  if (loaders && loaders->type == Node::Type::Array && !loaders->items.empty()) {
    const Node* first = &loaders->items.front();
    auto type = found_text(first, "type_");
    if (!type) type = found_text(first, "type");
    found.loader = map_external_loader(type.value_or("vanilla"));
    found.loader_version = found_text(first, "version");
  }
  found.play_time_secs = found_count(&*root, "seconds_played").value_or(0);
  found.game_dir = folder / "instance";
  return finish_external_instance(std::move(found));
}

std::optional<FoundInstance> read_gdlauncher_config(const fs::path& folder) {
  auto root = marked_root(folder / "config.json", "loader");
  if (!root) return std::nullopt;
  const Node* loader = found_object(&*root, "loader");

  FoundInstance found;
  found.source = "GDLauncher";
  found.path = path_text(folder);
  found.name = folder_display_name(folder);
  found.game_version = version_from(found_text(loader, "mcVersion"));
  if (loader) {
    found.loader = map_external_loader(found_text(loader, "loaderType").value_or("vanilla"));
    found.loader_version = found_text(loader, "loaderVersion");
  }
  found.play_time_secs = found_count(&*root, "timePlayed").value_or(0);
  found.memory_mb = launcher_memory(&*root, "javaMemory");
  found.copy_filter = {false, {"config.json"}};
  found.game_dir = folder;
  return finish_external_instance(std::move(found));
}

}  // namespace quarn
