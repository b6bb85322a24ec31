#include "app/leftovers.hpp"

#include <array>
#include <string>
#include <string_view>

#include "capture/clip_recorder.hpp"
#include "importer/modrinth_app.hpp"
#include "instances/unfinished.hpp"
#include "platform/dir_listing.hpp"
#include "skins/skin_index.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

// A record, or a copy of an unreadable one kept aside ("{name}.corrupt-{n}").
bool record_or_copy(std::string_view target, std::string_view record) {
  return target == record ||
         (target.starts_with(record) && target.substr(record.size()).starts_with(".corrupt-"));
}

bool ends_with_ascii_ci(std::string_view name, std::string_view tail) {
  return name.size() >= tail.size() && ascii_iequals(name.substr(name.size() - tail.size()), tail);
}

constexpr std::string_view kLegacyResources = "minecraft/resources";

bool in_legacy_resources(std::string_view folder) {
  return folder == kLegacyResources || (folder.starts_with(kLegacyResources) &&
                                        folder.substr(kLegacyResources.size()).starts_with("/"));
}

// Each writer that places a file in an instance folder has its line here.
// A modpack's overrides and an import's copy go anywhere in the game
// folder, but only while the instance is unfinished, and a killed build's
// folder goes whole.
bool instance_writes(std::string_view folder, std::string_view target) {
  if (folder.empty())
    return record_or_copy(target, "instance.json") || record_or_copy(target, "content.json");
  if (folder == ".trash") return record_or_copy(target, "trash.json");
  if (folder == "minecraft") return target == "options.txt";
  if (folder == "minecraft/logs") return target == "quarn-launch.txt";
  // The content the player adds from a file.
  if (folder == "minecraft/mods") return ends_with_ascii_ci(target, ".jar");
  if (folder == "minecraft/resourcepacks" || folder == "minecraft/shaderpacks")
    return ends_with_ascii_ci(target, ".zip");
  return in_legacy_resources(folder);
}

bool instance_enters(std::string_view folder) {
  static constexpr std::array<std::string_view, 6> kFolders = {".trash",
                                                               "minecraft",
                                                               "minecraft/logs",
                                                               "minecraft/mods",
                                                               "minecraft/resourcepacks",
                                                               "minecraft/shaderpacks"};
  for (std::string_view f : kFolders)
    if (folder == f) return true;
  return in_legacy_resources(folder);
}

void sweep_instances(const fs::path& instances, std::chrono::system_clock::time_point started) {
  remove_unfinished_instances(instances, started);
  auto listing = list_dir(instances, Links::Follow);
  if (!listing) return;
  const TemporaryPlaces places = instance_temporary_places();
  for (const DirEntry& entry : listing->entries) {
    // A linked instance folder is the player's choice of place: it is swept
    // where it points, for what the program writes there alone.
    const bool linked = entry.info.kind == FileKind::Symlink;
    if (linked || entry.info.is_directory())
      remove_stale_temporaries_below(instances / entry.name, TemporaryKind::AtomicWrite, started,
                                     places, linked ? Links::Follow : Links::NoFollow);
  }
}

}  // namespace

TemporaryPlaces instance_temporary_places() {
  return {instance_enters, instance_writes};
}

void remove_leftovers(const fs::path& data_dir, const fs::path& game_dir,
                      std::chrono::system_clock::time_point started) {
  std::vector<fs::path> records{data_dir, data_dir / "backgrounds", data_dir / "skins"};
  // A relative game folder would be looked for under the working folder.
  if (game_dir.is_absolute()) {
    records.push_back(game_dir / "memories");
    records.push_back(game_dir / "backups");
    remove_stale_temporaries(game_dir / "backups", TemporaryKind::Archive, started);
  }
  for (const fs::path& dir : records)
    remove_stale_temporaries(dir, TemporaryKind::AtomicWrite, started);
  remove_unlisted_skin_pictures(data_dir, started);
  remove_abandoned_clip_folders(data_dir / "cache" / "clips", started);
  remove_abandoned_private_temp_dirs(kAppDbCopyPrefix, started);
}

void sweep_game_folders(const fs::path& data_dir, const fs::path& game_dir,
                        std::chrono::system_clock::time_point started) {
  const TemporaryPlaces ours = TemporaryPlaces::everywhere();
  remove_stale_temporaries_below(data_dir / "cache", TemporaryKind::AtomicWrite, started, ours);
  if (!game_dir.is_absolute()) return;
  for (const char* tree : {"versions", "libraries", "assets", "runtimes"})
    remove_stale_temporaries_below(game_dir / tree, TemporaryKind::AtomicWrite, started, ours);
  sweep_instances(game_dir / "instances", started);
}

}  // namespace quarn
