#pragma once
// Native libraries: the archives of a version's libraries that carry native
// code for this machine, unpacked into one folder per version.

#include <filesystem>
#include <vector>

#include "minecraft/install/library.hpp"
#include "platform/os_facts.hpp"
#include "util/error.hpp"

namespace quarn {

// Creates `natives_dir`, then unpacks the native archive (under
// <game data>/libraries) of every library the rules allow, skipping folder
// entries, names beginning "META-INF" and places already taken. Stops at the
// first failure; what was extracted stays.
Status extract_natives(const std::filesystem::path& game_data,
                       const std::vector<Library>& libraries,
                       const std::filesystem::path& natives_dir, const OsFacts& facts = os_facts());

}  // namespace quarn
