#pragma once

#include <filesystem>

namespace quarn {

// Whether a folder the player names for the game's files can be used as
// written: absolute, since a relative one would land under whatever the
// working folder is, and not the root of the file system, which would open
// the whole disk to the web view and to the readers of game files.
bool is_usable_chosen_folder(const std::filesystem::path& dir);

}  // namespace quarn
