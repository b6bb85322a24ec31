#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "util/error.hpp"

namespace quarn {

// Copies a file that exists but cannot be read as what it should hold to
// "<name>.corrupt-<ms>" beside it, before anything writes over it. Returns the
// copy's path, or an empty path when the copy could not be made.
std::filesystem::path keep_aside(const std::filesystem::path& file);

// Before a write over `file`: when something is there that can't be read,
// or whose text `readable` refuses, a copy is kept aside first. Io when the
// copy can't be made, and the write must then not happen. Reads the file
// only when it is there.
Status keep_unreadable_aside(const std::filesystem::path& file,
                             const std::function<bool(std::string_view text)>& readable);

}  // namespace quarn
