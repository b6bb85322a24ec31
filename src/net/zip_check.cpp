#include "net/zip_check.hpp"

#include <zip.h>

#include "platform/path_queries.hpp"
#include "util/text.hpp"

namespace quarn {

bool has_archive_extension(const std::filesystem::path& file) {
  const std::string ext = ascii_lower(file.extension().string());
  return ext == ".jar" || ext == ".zip";
}

Status check_zip_archive(const std::filesystem::path& file) {
  const std::uint64_t length = TRY(file_size_of(file));
  // libzip opens an empty file as a new, empty archive.
  if (length == 0) return fail(Error::zip("the file is empty"));
  int code = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!z) {
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    std::string text = zip_error_strerror(&err);
    zip_error_fini(&err);
    return fail(Error::zip(std::move(text)));
  }
  zip_discard(z);
  return ok();
}

}  // namespace quarn
