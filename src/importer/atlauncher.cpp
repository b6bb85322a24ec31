#include "importer/atlauncher.hpp"

#include "importer/ini_file.hpp"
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

// "custom:{width}x{height}" (the only kind that sets a size); anything
// else leaves the window as Quarn's default.
std::optional<WindowSettings> gdlauncher_window(std::string_view resolution) {
  constexpr std::string_view kCustom = "custom:";
  if (!resolution.starts_with(kCustom)) return std::nullopt;
  resolution.remove_prefix(kCustom.size());
  const std::size_t x = resolution.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  auto width = ini_u32(resolution.substr(0, x));
  auto height = ini_u32(resolution.substr(x + 1));
  if (!width || !height || *width == 0 || *height == 0) return std::nullopt;
  return WindowSettings{true, *width, *height, false};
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
  // Written by Gson as ms since the epoch (0 for never); older files as a
  // date text.
  if (auto ms = found_count(launcher, "lastPlayed"); ms && *ms > 0 && *ms <= INT64_MAX)
    found.last_played = static_cast<std::int64_t>(*ms);
  else if (auto last = found_text(launcher, "lastPlayed"))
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
  const Node* config = found_object(&*root, "game_configuration");
  // Current releases (`"_version": "1"`) write the version untagged; older
  // ones wrapped it in `Standard`.
  const Node* version = found_object(config, "version");
  const Node* standard = found_object(version, "Standard");
  if (!standard) standard = version;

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
  if (auto last = found_text(&*root, "last_played"))
    found.last_played = parse_rfc3339_millis(*last);
  found.memory_mb = launcher_memory(found_object(config, "memory"), "max_mb");
  if (auto args = found_text(config, "extra_java_args"); args && !is_blank(*args))
    found.jvm_args = *args;
  if (auto resolution = found_text(config, "game_resolution"))
    found.window = gdlauncher_window(*resolution);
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
    // Forge's version is written with the game version in front
    // ("1.12.2-14.23.5.2860"), which the installer's address already holds.
    const std::string game_prefix = found.game_version.id + "-";
    if (found.loader == "forge" && found.loader_version && !found.game_version.id.empty() &&
        found.loader_version->starts_with(game_prefix))
      found.loader_version->erase(0, game_prefix.size());
  }
  // This launcher adds a minute to timePlayed for each minute played.
  const std::uint64_t minutes = found_count(&*root, "timePlayed").value_or(0);
  found.play_time_secs = minutes <= UINT64_MAX / 60 ? minutes * 60 : UINT64_MAX;
  found.memory_mb = launcher_memory(&*root, "javaMemory");
  found.copy_filter = {false, {"config.json"}};
  found.game_dir = folder;
  return finish_external_instance(std::move(found));
}

}  // namespace quarn
