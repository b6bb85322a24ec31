#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace quarn {

struct AppState;

// True when `path` exists and, resolved, lies inside one of the program's own
// folders: the app data folder, the game data folder or an instance's own game
// folder. Relative roots are never trusted: they would resolve against the
// working folder.
bool is_path_allowed(const AppState& state, const std::filesystem::path& path);
bool path_within_roots(const std::filesystem::path& path,
                       const std::vector<std::filesystem::path>& roots);

// True when `inner` equals `root` or lies below it, comparing whole components.
bool path_starts_with(const std::filesystem::path& inner, const std::filesystem::path& root);

// Joins a relative name taken from an archive, a manifest or an argument to
// `base`, refusing names that could leave it. Both "/" and "\" separate
// components, since archives made on Windows use either.
Result<std::filesystem::path> safe_archive_path(const std::filesystem::path& base,
                                                std::string_view name);

}  // namespace quarn
