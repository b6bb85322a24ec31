/*
 * Answers whether a path lies in the program's own folders and tells the shell which folders to
 * serve, working both from the data folder, the game data folder and the instances' game folders.
 */
#include "access/own_folders.hpp"

#include "instances/store.hpp"
#include "platform/real_paths.hpp"
#include "platform/shell.hpp"
#include "state/settings_store.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

void grant(Shell& shell, const fs::path& dir) {
  if (!dir.is_absolute()) return;  // would resolve against the working folder
  (void)shell.allow_asset_dir(dir.lexically_normal());
  // A folder reached through a link has two spellings, say /home/a/data and /mnt/big/data, so both
  // are granted when they differ. If resolving fails, the plain spelling alone stays granted.
  auto canon = canonical_path(dir);
  if (canon && *canon != dir.lexically_normal()) (void)shell.allow_asset_dir(*canon);
}

}  // namespace

bool is_path_allowed(const Folders& folders, const fs::path& path) {
  std::vector<fs::path> roots{folders.data_dir, game_data_dir(folders)};
  for (const auto& dir : instance_game_dirs(folders)) roots.emplace_back(dir);
  return path_within_roots(path, roots);
}

void allow_asset_dirs(const Folders& folders, Shell& shell) {
  grant(shell, folders.data_dir);
  grant(shell, game_data_dir(folders));
  for (const auto& dir : instance_game_dirs(folders))
    if (!is_blank(dir)) grant(shell, fs::path(dir));
}

}  // namespace quarn
