#include "access/own_folders.hpp"

#include "instances/store.hpp"
#include "platform/real_paths.hpp"
#include "state/app_state.hpp"
#include "state/settings_store.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

void grant(AppState& state, const fs::path& dir) {
  if (!dir.is_absolute()) return;  // would resolve against the working folder
  Shell& shell = *state.app_handle.shell;
  (void)shell.allow_asset_dir(dir.lexically_normal());
  auto canon = canonical_path(dir);
  if (canon && *canon != dir.lexically_normal()) (void)shell.allow_asset_dir(*canon);
}

}  // namespace

bool is_path_allowed(const AppState& state, const fs::path& path) {
  std::vector<fs::path> roots{state.data_dir, game_data_dir(state)};
  for (const auto& dir : instance_game_dirs(state)) roots.emplace_back(dir);
  return path_within_roots(path, roots);
}

void allow_asset_dirs(AppState& state) {
  grant(state, state.data_dir);
  grant(state, game_data_dir(state));
  for (const auto& dir : instance_game_dirs(state))
    if (!is_blank(dir)) grant(state, fs::path(dir));
}

}  // namespace quarn
