#pragma once
// The program's own folders: the app data folder, the game data folder and
// every instance's own game folder. Paths that come from the web UI to be
// opened or read must lie inside one, and the web view may read below them.

#include <filesystem>

namespace quarn {

class Shell;
struct Folders;

// True when `path` exists and, resolved, lies inside one of the program's own
// folders (read from disk on each call). Blocks on the disk.
bool is_path_allowed(const Folders& folders, const std::filesystem::path& path);

// Grants the web UI read access to the program's own folders. Never fails.
void allow_asset_dirs(const Folders& folders, Shell& shell);

}  // namespace quarn
