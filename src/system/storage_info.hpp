#pragma once
// Where the program keeps its files and how much space the big folders take,
// for the Settings page.

#include <cstdint>
#include <string>

#include "state/folders.hpp"
#include "util/json.hpp"

namespace quarn {

// Sizes are whole MiB, rounded down from the folder's total in bytes.
struct StorageInfo {
  std::string data_dir;      // the effective game data folder
  std::string launcher_dir;  // the app data folder
  std::uint64_t instances_mb = 0;
  std::uint64_t libraries_mb = 0;
  std::uint64_t assets_mb = 0;
  std::uint64_t versions_mb = 0;
  std::uint64_t runtimes_mb = 0;
  std::uint64_t cache_mb = 0;  // in the app data folder; the rest in the game data folder
  std::uint64_t backups_mb = 0;
};

// Measures the seven folders with dir_size; a missing or unreadable one
// counts 0, so this never fails. The game data folder is resolved anew for
// each of its folders, taking the settings lock for reading only for that.
// Blocks on the disk for as long as the walk takes: call it on the blocking
// pool.
StorageInfo measure_storage(const Folders& folders);
void write_node(json::Writer& w, const StorageInfo& v);
std::string ts_node(json::TsSink& ts, std::type_identity<StorageInfo>);

}  // namespace quarn
