#include "system/storage_info.hpp"

#include "state/settings_store.hpp"
#include "system/storage_size.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

std::uint64_t mib(std::uint64_t bytes) {
  return bytes >> 20;
}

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
  info.cache_mb = mib(dir_size(folders.data_dir / "cache"));
  info.backups_mb = game_folder_mb(folders, "backups");
  return info;
}

std::string storage_info_json(const StorageInfo& info) {
  json::Writer w;
  w.begin_object()
      .member("dataDir", info.data_dir)
      .member("launcherDir", info.launcher_dir)
      .member("instancesMb", info.instances_mb)
      .member("librariesMb", info.libraries_mb)
      .member("assetsMb", info.assets_mb)
      .member("versionsMb", info.versions_mb)
      .member("runtimesMb", info.runtimes_mb)
      .member("cacheMb", info.cache_mb)
      .member("backupsMb", info.backups_mb)
      .end_object();
  return w.take();
}

}  // namespace quarn
