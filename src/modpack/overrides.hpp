#pragma once
// Where the files a modpack names go in the new game folder, and the
// archive's overrides copied there.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/disk_space.hpp"
#include "util/error.hpp"

namespace quarn {

// Where a file named by the pack goes: the archive path guard's place under
// `game_dir`, refusing a name that stands for the game folder itself. The
// game folder is new and only regular files are ever written into it, so no
// link lies on the way.
Result<std::filesystem::path> pack_place(const std::filesystem::path& game_dir,
                                         std::string_view name);

class ZipReader;

// Blocking: "overrides/" then "client-overrides/" of the opened pack, each
// entry streamed to its place under the game folder.
Status extract_overrides(const ZipReader& pack, const std::filesystem::path& game_dir);

// Room kept free on the game folder's file system beyond what the overrides
// state they hold.
inline constexpr std::uint64_t kOverridesSpareBytes = kSpareDiskBytes;

// Msg "This modpack's files need {} MiB, more than the {} MiB free on the
// disk." when the sizes the overrides' entries state add up to more than
// `free_bytes` less kOverridesSpareBytes. An entry never yields more than it
// states, so this bounds what the extraction writes.
Status check_overrides_fit(const ZipReader& zip, std::uint64_t free_bytes);

// Blocking: the same check against the free space of the file system that
// holds `game_dir`, before anything is fetched or written.
Status check_overrides_fit_disk(const ZipReader& pack, const std::filesystem::path& game_dir);

}  // namespace quarn
