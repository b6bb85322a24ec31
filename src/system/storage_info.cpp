/*
 * Measures the program's big folders and turns the figures into JSON and a TypeScript type.
 * measure_storage resolves the folders, has dir_size walk them one after another and fills a
 * StorageInfo. write_node and ts_node then work from one field table, so the keys sent and the
 * keys declared agree.
 */
#include "system/storage_info.hpp"

#include "state/settings_store.hpp"
#include "system/storage_size.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

// Dropping 20 bits divides by 1,048,576 and rounds down: 1,048,575 bytes give 0, one more gives 1.
std::uint64_t mib(std::uint64_t bytes) {
  return bytes >> 20;
}

// Rounds once, after the whole tree is summed, so small files still count: two of 600 KiB give 1,
// not 0.
std::uint64_t game_folder_mb(const Folders& folders, const char* name) {
  return mib(dir_size(game_data_dir(folders) / name));
}

}  // namespace

StorageInfo measure_storage(const Folders& folders) {
  StorageInfo info;
  info.data_dir = path_text(game_data_dir(folders));
  info.launcher_dir = path_text(folders.data_dir);
  info.instances_mb = game_folder_mb(folders, "instances");
  info.libraries_mb = game_folder_mb(folders, "libraries");
  info.assets_mb = game_folder_mb(folders, "assets");
  info.versions_mb = game_folder_mb(folders, "versions");
  info.runtimes_mb = game_folder_mb(folders, "runtimes");
  // Doesn't use game_folder_mb, which would look below the game data folder; a changed gameDataDir
  // leaves this path alone.
  info.cache_mb = mib(dir_size(folders.data_dir / "cache"));
  info.backups_mb = game_folder_mb(folders, "backups");
  return info;
}

namespace {

const std::vector<json::Field<StorageInfo>>& storage_info_fields() {
  static const std::vector<json::Field<StorageInfo>> fields{
      json::field("dataDir", &StorageInfo::data_dir),
      json::field("launcherDir", &StorageInfo::launcher_dir),
      json::field("instancesMb", &StorageInfo::instances_mb),
      json::field("librariesMb", &StorageInfo::libraries_mb),
      json::field("assetsMb", &StorageInfo::assets_mb),
      json::field("versionsMb", &StorageInfo::versions_mb),
      json::field("runtimesMb", &StorageInfo::runtimes_mb),
      json::field("cacheMb", &StorageInfo::cache_mb),
      json::field("backupsMb", &StorageInfo::backups_mb),
  };
  return fields;
}

}  // namespace

void write_node(json::Writer& w, const StorageInfo& v) {
  json::write_record(w, v, storage_info_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<StorageInfo>) {
  return json::ts_record(ts, "StorageInfo", storage_info_fields());
}

}  // namespace quarn
