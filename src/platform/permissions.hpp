#pragma once
// A file's permission bits (07777 at most), changed where a link leads. Io
// on a failure. Blocks on the disk; any thread.

#include <cstdint>
#include <filesystem>

#include "util/error.hpp"

namespace quarn {

// Replaces the bits with `bits`.
Status set_permissions(const std::filesystem::path& path, std::uint32_t bits);
// Adds `bits` to those the file has.
Status add_permissions(const std::filesystem::path& path, std::uint32_t bits);

}  // namespace quarn
