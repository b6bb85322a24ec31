#include "util/zip_reader.hpp"

#include <zip.h>

#include <cerrno>
#include <cstdio>

namespace quarn {

namespace {

struct ArchiveCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};

struct EntryCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using EntryPtr = std::unique_ptr<zip_file_t, EntryCloser>;

constexpr std::size_t kSlice = std::size_t{1} << 16;

}  // namespace

struct ZipReader::Impl {
  std::unique_ptr<zip_t, ArchiveCloser> archive;
};

ZipReader::ZipReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipReader::~ZipReader() = default;
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;

Result<ZipReader> ZipReader::open(const std::filesystem::path& file) {
  // libzip reports a file it can't open with its own code alone; opening it
  // here first keeps the system's reason and tells it apart from a file that
  // is no archive.
  errno = 0;
  std::FILE* probe = std::fopen(file.c_str(), "rb");
  if (!probe) return fail(Error::from_errno(errno != 0 ? errno : EIO));
  std::fclose(probe);

  int code = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &code);
  if (!z) {
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    std::string text = zip_error_strerror(&err);
    zip_error_fini(&err);
    return fail(Error::zip(std::move(text)));
  }
  auto impl = std::make_unique<Impl>();
  impl->archive.reset(z);
  return ZipReader(std::move(impl));
}

Result<ZipReader> ZipReader::open_regular(const std::filesystem::path& file) {
  std::error_code ec;
  auto status = std::filesystem::status(file, ec);
  if (ec) return fail(Error::from_errno(ec.value()));
  if (status.type() != std::filesystem::file_type::regular)
    return fail(Error::zip("not a regular file"));
  return open(file);
}

std::optional<std::string> read_zip_entry(const ZipReader& zip, std::string_view name) {
  return zip.read(name, kMetadataEntryBytes);
}

std::uint64_t ZipReader::count() const {
  zip_int64_t n = zip_get_num_entries(impl_->archive.get(), 0);
  return n < 0 ? 0 : static_cast<std::uint64_t>(n);
}

// Names are compared and handed out as libzip's directory holds them (its
// lookup table keeps a name that is not UTF-8 in its CP437 reading), so that
// find(name(i)) is i.
std::optional<std::string> ZipReader::name(std::uint64_t index) const {
  const char* raw = zip_get_name(impl_->archive.get(), index, ZIP_FL_ENC_GUESS);
  if (!raw) return std::nullopt;
  return std::string(raw);
}

std::optional<std::uint64_t> ZipReader::find(std::string_view name) const {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string wanted(name);
  zip_int64_t index = zip_name_locate(impl_->archive.get(), wanted.c_str(), ZIP_FL_ENC_GUESS);
  if (index < 0) return std::nullopt;
  return static_cast<std::uint64_t>(index);
}

std::optional<std::uint64_t> ZipReader::stated_size(std::uint64_t index) const {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(impl_->archive.get(), index, 0, &st) != 0) return std::nullopt;
  if ((st.valid & ZIP_STAT_SIZE) == 0) return std::nullopt;
  return st.size;
}

std::optional<std::string> ZipReader::read(std::string_view name, std::uint64_t max_bytes) const {
  auto index = find(name);
  if (!index) return std::nullopt;
  return read_at(*index, max_bytes);
}

std::optional<std::string> ZipReader::read_at(std::uint64_t index, std::uint64_t max_bytes) const {
  zip_t* z = impl_->archive.get();
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(z, index, 0, &st) != 0) return std::nullopt;
  const bool sized = (st.valid & ZIP_STAT_SIZE) != 0;
  if (sized && st.size > max_bytes) return std::nullopt;

  EntryPtr entry(zip_fopen_index(z, index, 0));
  if (!entry) return std::nullopt;
  // The stated size is the archive's word only: the buffer grows with the
  // bytes read, and their count is what holds memory to the cap. A few bytes
  // of archive may state hundreds of MiB.
  std::string out;
  char slice[kSlice];
  for (;;) {
    zip_int64_t n = zip_fread(entry.get(), slice, sizeof slice);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    if (static_cast<std::uint64_t>(n) > max_bytes - out.size()) return std::nullopt;
    out.append(slice, static_cast<std::size_t>(n));
  }
  if (zip_fclose(entry.release()) != 0) return std::nullopt;
  return out;
}

Status ZipReader::stream_at(std::uint64_t index,
                            const std::function<Status(std::string_view slice)>& sink) const {
  zip_t* z = impl_->archive.get();
  EntryPtr entry(zip_fopen_index(z, index, 0));
  if (!entry) return fail(Error::zip(zip_strerror(z)));
  char slice[kSlice];
  for (;;) {
    zip_int64_t n = zip_fread(entry.get(), slice, sizeof slice);
    if (n < 0) return fail(Error::io(zip_file_strerror(entry.get())));
    if (n == 0) return ok();
    TRY(sink(std::string_view(slice, static_cast<std::size_t>(n))));
  }
}

}  // namespace quarn
