#pragma once
// How much room the file system of a folder has left.

#include <cstdint>
#include <filesystem>

#include "util/error.hpp"

namespace quarn {

// The bytes an unprivileged program may still write on the file system that
// holds `path` (or would hold it: a path not made yet counts where its
// nearest existing parent lies); Io when the system can't say. Any thread.
Result<std::uint64_t> free_disk_bytes(const std::filesystem::path& path);

}  // namespace quarn
