#pragma once
// Files the installer places by name from another file (extracted natives,
// legacy asset copies) are written under a temporary name beside their place
// and renamed when complete, so a crash never leaves a half file that later
// runs would keep.

#include <filesystem>
#include <functional>
#include <string_view>

#include "util/error.hpp"
#include "util/fs.hpp"

namespace quarn {

// Creates the missing parent folders, lets `fill` write the content to the
// open descriptor, then renames the finished file to `dest`.
Status place_new_file(const std::filesystem::path& dest, const std::function<Status(int fd)>& fill);
Status place_copy(const std::filesystem::path& source, const std::filesystem::path& dest);
// True when anything (a dangling link included) is at `p`.
Result<bool> anything_at(const std::filesystem::path& p);

}  // namespace quarn
