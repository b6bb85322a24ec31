#include "minecraft/install/natives.hpp"

#include <fmt/format.h>
#include <zip.h>

#include <cerrno>
#include <memory>

#include "minecraft/install/library_paths.hpp"
#include "platform/place_file.hpp"
#include "util/paths.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

Result<ZipPtr> open_archive(const fs::path& file) {
  // A missing or unreadable file is a file error, not an archive error.
  if (::access(file.c_str(), R_OK) != 0) return fail(Error::from_errno(errno));
  int code = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &code);
  if (!z) {
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    std::string text = zip_error_strerror(&err);
    zip_error_fini(&err);
    return fail(Error::zip(text));
  }
  return ZipPtr(z);
}

// Streams one entry to a new file; a short or corrupted entry (a failed
// checksum included) is a file error.
Status unpack_entry(zip_t* z, zip_uint64_t index, const fs::path& place) {
  zip_file_t* f = zip_fopen_index(z, index, 0);
  if (!f) return fail(Error::zip(zip_strerror(z)));
  Status placed = place_new_file(place, [f](FileHandle& out) -> Status {
    char buf[1 << 16];
    while (true) {
      zip_int64_t n = zip_fread(f, buf, sizeof buf);
      if (n < 0) return fail(Error::io(zip_file_strerror(f)));
      if (n == 0) return ok();
      TRY(out.write_all(std::string_view(buf, static_cast<std::size_t>(n))));
    }
  });
  zip_fclose(f);
  return placed;
}

Status extract_archive(const fs::path& archive, const fs::path& natives_dir) {
  auto z = TRY(open_archive(archive));
  zip_int64_t count = zip_get_num_entries(z.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(z.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    if (!raw) return fail(Error::zip(zip_strerror(z.get())));
    std::string_view name = raw;
    if (!name.empty() && (name.back() == '/' || name.back() == '\\')) continue;
    if (name.starts_with("META-INF")) continue;
    auto place = TRY(safe_archive_path(natives_dir, name));
    auto present = TRY(anything_at(place));
    if (present) continue;
    TRY(unpack_entry(z.get(), static_cast<zip_uint64_t>(i), place));
  }
  return ok();
}

}  // namespace

Status extract_natives(const fs::path& game_data, const std::vector<Library>& libraries,
                       const fs::path& natives_dir, const OsFacts& facts) {
  std::error_code ec;
  fs::create_directories(natives_dir, ec);
  if (ec) return fail(Error(ec));
  for (const Library& lib : libraries) {
    if (!rules_allow(lib.rules, FeatureFlags{}, facts)) continue;
    auto native = natives_artifact(lib, facts);
    if (!native || !native->path) continue;
    auto archive = TRY(document_path(game_data / "libraries", *native->path));
    TRY(extract_archive(archive, natives_dir));
  }
  return ok();
}

}  // namespace quarn
