#pragma once
// Backups: one zip of an instance (and of its custom game folder, under
// "minecraft/") in the game data folder's backups folder.

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace quarn {

struct Core;
struct Folders;

// A display name made safe as the first part of a file name: characters
// that file systems refuse, and control characters, become "_"; white space
// around it and dots at its end go; nothing left gives "untitled".
std::string safe_file_name(std::string_view name);

// "<safe name>_<%Y-%m-%d_%H-%M-%S in local time>.zip"
std::string backup_file_name(std::string_view instance_name, std::time_t when);

// Writes the archive and returns its path as text. The archive appears under
// its final name only when complete; a later backup with the same name
// replaces it.
Result<std::string> backup_zip_worker(const Folders& folders, const std::string& id,
                                      const std::string& name,
                                      const std::optional<std::string>& game_dir);

// The command: loads the instance, runs the worker under a "backup" task.
Result<std::string> backup_instance(const Core& core, const std::string& id);

}  // namespace quarn
