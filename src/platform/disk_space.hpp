#pragma once
// How much room the file system of a folder has left.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "util/error.hpp"

namespace quarn {

// The bytes an unprivileged program may still write on the file system that
// holds `path` (or would hold it: a path not made yet counts where its
// nearest existing parent lies); Io when the system can't say. Any thread.
Result<std::uint64_t> free_disk_bytes(const std::filesystem::path& path);

// Room kept free on a file system beyond what is about to be written there
// (a modpack's files, an import's).
inline constexpr std::uint64_t kSpareDiskBytes = std::uint64_t{256} << 20;

// Msg "{what} need {} MiB, more than the {} MiB free on the disk." (`what`
// begins the sentence: "This modpack's files") when `bytes` would leave
// less than kSpareDiskBytes of `free_bytes`. Any thread.
Status check_disk_room(std::uint64_t bytes, std::uint64_t free_bytes, std::string_view what);

}  // namespace quarn
