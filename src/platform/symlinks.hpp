#pragma once
// Symbolic links made and read as links. Blocks on the disk; any thread.

#include <filesystem>

#include "util/error.hpp"

namespace quarn {

// Makes a link at `link` whose text is `target` (read from where the link
// lies when relative). Io when anything is already at `link` ("File exists
// (os error 17)").
Status make_symlink(const std::filesystem::path& target, const std::filesystem::path& link);

// The text of the link at `path`; Io when nothing is there or it is no link
// ("Invalid argument (os error 22)").
Result<std::filesystem::path> read_link(const std::filesystem::path& path);

}  // namespace quarn
