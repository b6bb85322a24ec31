#include "net/zip_check.hpp"

#include <zip.h>

#include <system_error>

#include "util/text.hpp"

namespace quarn {

bool has_archive_extension(const std::filesystem::path& file) {
  const std::string ext = ascii_lower(file.extension().string());
  return ext == ".jar" || ext == ".zip";
}

Status check_zip_archive(const std::filesystem::path& file) {
  std::error_code ec;
  auto length = std::filesystem::file_size(file, ec);
  if (ec) return fail(Error(ec));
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
