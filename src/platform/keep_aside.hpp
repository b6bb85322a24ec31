#pragma once

#include <filesystem>

namespace quarn {

// Copies a file that exists but cannot be read as what it should hold to
// "<name>.corrupt-<ms>" beside it, before anything writes over it. Returns the
// copy's path, or an empty path when the copy could not be made.
std::filesystem::path keep_aside(const std::filesystem::path& file);

}  // namespace quarn
