/*
 * Checks that the path names a regular file before ZipReader opens it, passing file_info's errors
 * on.
 */
#include "platform/regular_zip.hpp"

#include "platform/fs.hpp"

namespace quarn {

Result<ZipReader> open_regular_zip(const std::filesystem::path& file) {
  auto info = TRY(file_info(file));
  if (!info.is_regular()) return fail(Error::zip("not a regular file"));
  return ZipReader::open(file);
}

}  // namespace quarn
