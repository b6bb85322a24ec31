/*
 * Writes the entries through libzip into a growing memory buffer, then reads the finished archive
 * back as a string; failing to create or close the archive aborts the process.
 */
#include "support/zip_bytes.hpp"

#include <zip.h>

#include <cstdio>
#include <cstdlib>

namespace quarn::fuzz {

std::string zip_bytes(const ZipEntries& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
  if (!archive) {
    std::fprintf(stderr, "fuzz: zip: %s\n", zip_error_strerror(&error));
    std::abort();
  }
  // zip_close releases the archive's hold on the buffer, so this extra reference is what keeps it
  // readable afterwards.
  zip_source_keep(buffer);
  for (const auto& [name, bytes] : entries) {
    // The bytes are borrowed, not copied, and read only at zip_close, so entries must stay
    // unchanged until then.
    zip_source_t* s = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    zip_int64_t i =
        s ? zip_file_add(archive, name.c_str(), s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
    if (i < 0) {
      // A successful add takes over the source; after a failed one it is still ours to free.
      if (s) zip_source_free(s);
      continue;  // a name libzip refuses is left out
    }
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
  }
  if (zip_close(archive) < 0) {
    std::fprintf(stderr, "fuzz: zip: %s\n", zip_strerror(archive));
    std::abort();
  }
  std::string out;
  if (zip_source_open(buffer) == 0) {
    zip_source_seek(buffer, 0, SEEK_END);
    zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    if (size > 0) {
      out.resize(static_cast<std::size_t>(size));
      zip_source_read(buffer, out.data(), static_cast<zip_uint64_t>(size));
    }
    zip_source_close(buffer);
  }
  zip_source_free(buffer);
  return out;
}

}  // namespace quarn::fuzz
