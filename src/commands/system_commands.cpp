// The machine's facts and the space the program's folders take, for the
// Settings and Performance pages, and the game's title panorama for Home.

#include <filesystem>

#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "state/settings_store.hpp"
#include "system/panorama.hpp"
#include "system/storage_info.hpp"
#include "system/system_info.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

namespace fs = std::filesystem;

Result<StorageInfo> storage_info(AppState& state, const NoArgs&) {
  return state.app_handle.runtime->run_blocking(
      [&state] { return measure_storage(folders(state)); });
}

Result<SystemInfo> system_info(AppState& state, const NoArgs&) {
  return state.app_handle.runtime->run_blocking([] { return collect_system_info(); });
}

Result<std::vector<std::string>> panorama(AppState& state, const NoArgs&) {
  const fs::path game_dir = game_data_dir(folders(state));
  const fs::path cache_dir = state.data_dir / "cache";
  auto faces = TRY(state.app_handle.runtime->run_blocking(
      [&game_dir, &cache_dir] { return panorama_faces(game_dir, cache_dir); }));
  if (!faces) return fail(std::move(faces.error()));
  std::vector<std::string> paths;
  for (const fs::path& face : *faces) paths.push_back(path_text(face));
  return paths;
}

}  // namespace

void add_system_commands(CommandTable& table) {
  table.add("storage_info", Runs::Async, storage_info);
  table.add("system_info", Runs::Async, system_info);
  table.add("panorama", Runs::Async, panorama);
}

}  // namespace quarn
