#pragma once
// Where the files a modpack names go in the new game folder, and the
// archive's overrides copied there.

#include <filesystem>
#include <string_view>

#include "util/error.hpp"

namespace quarn {

// Where a file named by the pack goes: the archive path guard's place under
// `game_dir`, refusing a name that stands for the game folder itself. The
// game folder is new and only regular files are ever written into it, so no
// link lies on the way.
Result<std::filesystem::path> pack_place(const std::filesystem::path& game_dir,
                                         std::string_view name);

// Blocking: "overrides/" then "client-overrides/", each entry streamed to its
// place under the game folder.
Status extract_overrides_worker(const std::filesystem::path& archive,
                                const std::filesystem::path& game_dir);

}  // namespace quarn
