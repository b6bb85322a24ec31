#pragma once
// An archive opened only once a regular file is known to be at its path.

#include <filesystem>

#include "util/error.hpp"
#include "util/zip_reader.hpp"

namespace quarn {

// ZipReader::open for a file that must be a regular file (links followed):
// a FIFO or a device in a content folder would block the open or never end.
// Nothing at the path is Io; anything there but a regular file is a Zip
// error ("not a regular file"). Blocks on the disk.
Result<ZipReader> open_regular_zip(const std::filesystem::path& file);

}  // namespace quarn
