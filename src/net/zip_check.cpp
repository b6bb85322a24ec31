#include "net/zip_check.hpp"

#include "platform/archive_files.hpp"
#include "util/text.hpp"

namespace quarn {

bool has_archive_extension(const std::filesystem::path& file) {
  const std::string ext = ascii_lower(file.extension().string());
  return ext == ".jar" || ext == ".zip";
}

Status check_zip_archive(const std::filesystem::path& file) {
  auto bytes = TRY(open_archive_bytes(file));
  // Told apart from a file that is no archive: a body that never came.
  if (bytes->size() == 0) return fail(Error::zip("the file is empty"));
  return check_zip_consistency(std::move(bytes));
}

}  // namespace quarn
