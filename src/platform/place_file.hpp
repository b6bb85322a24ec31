#pragma once
// Files placed by name from another file (extracted natives, legacy asset
// copies, runtime files) are written under a temporary name beside their
// place and renamed when complete, so a crash never leaves a half file that
// later runs would keep.

#include <filesystem>
#include <functional>

#include "platform/fs.hpp"
#include "util/error.hpp"

namespace quarn {

// Creates the missing parent folders, lets `fill` write the content to the
// new file, then renames the finished file to `dest`.
Status place_new_file(const std::filesystem::path& dest,
                      const std::function<Status(FileHandle& out)>& fill);
// Copies the regular file `source` to `dest` as place_new_file places a file,
// replacing what was at `dest` only once the copy is whole. Anything else at
// `source` (a FIFO, a device, a folder, a link) is an Io error ("{source} is
// not a regular file"), found without waiting on it.
Status place_copy(const std::filesystem::path& source, const std::filesystem::path& dest);
// True when anything (with Links::NoFollow a dangling link included) is at
// `p`; false when nothing is, Io when the system can't tell.
Result<bool> anything_at(const std::filesystem::path& p, Links links = Links::NoFollow);

}  // namespace quarn
