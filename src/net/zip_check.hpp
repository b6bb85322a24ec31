#pragma once
// Whether a fetched file is a whole zip archive: the one check left for a
// jar or zip that comes without a size or digest. A body cut short loses the
// central directory at its end, so it does not open.

#include <filesystem>

#include "util/error.hpp"

namespace quarn {

// ".jar" or ".zip", in any ASCII case.
bool has_archive_extension(const std::filesystem::path& file);

// Zip error with libzip's reason when the file is empty or does not open as
// an archive whose directory agrees with its entries; a file error when it
// cannot be looked at.
Status check_zip_archive(const std::filesystem::path& file);

}  // namespace quarn
