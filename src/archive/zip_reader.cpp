#include "archive/zip_reader.hpp"

#include <fmt/format.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace quarn {

namespace {

struct EntryCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using EntryPtr = std::unique_ptr<zip_file_t, EntryCloser>;

constexpr std::size_t kSlice = std::size_t{1} << 16;
constexpr std::uint64_t kReservedEntryBytes = std::uint64_t{32} << 20;

std::uint64_t le(const unsigned char* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

bool read_at_offset(const ArchiveBytes& f, std::uint64_t offset, void* out, std::size_t size) {
  if (offset > f.size() || size > f.size() - offset) return false;
  auto* at = static_cast<char*>(out);
  while (size > 0) {
    auto n = f.read_at(offset, at, size);
    if (!n || *n == 0) return false;
    offset += *n;
    at += *n;
    size -= *n;
  }
  return true;
}

// Where each entry's bytes lie in the file: from its local header to the end
// of its stored data, as the central directory states them. The local header
// is taken at its shortest (no extra field), so a range found here is never
// longer than the one libzip reads.
struct EntryRange {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

// The central directory's place and size, from an end record (and its
// zip64 form when the end record says to look for one).
struct Directory {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

std::optional<Directory> directory_of(const ArchiveBytes& f, const unsigned char* eocd,
                                      std::uint64_t eocd_at) {
  // The directory lies before its end record.
  auto placed = [eocd_at](Directory d) -> std::optional<Directory> {
    if (d.offset > eocd_at || d.size > eocd_at - d.offset) return std::nullopt;
    return d;
  };
  Directory dir{le(eocd + 16, 4), le(eocd + 12, 4)};
  if (dir.offset != 0xFFFFFFFF && dir.size != 0xFFFFFFFF) return placed(dir);
  // The zip64 locator stands just before the end record.
  if (eocd_at < 20) return std::nullopt;
  unsigned char locator[20];
  if (!read_at_offset(f, eocd_at - 20, locator, sizeof locator) ||
      std::memcmp(locator, "PK\x06\x07", 4) != 0)
    return std::nullopt;
  unsigned char record[56];
  if (!read_at_offset(f, le(locator + 8, 8), record, sizeof record) ||
      std::memcmp(record, "PK\x06\x06", 4) != 0)
    return std::nullopt;
  return placed(Directory{le(record + 48, 8), le(record + 40, 8)});
}

// Every directory an end record in the file's last 64 KiB names. A reader
// may choose among several end records by rules of its own, so each is
// checked: one that is no real directory yields no entries.
std::vector<Directory> find_directories(const ArchiveBytes& f) {
  std::vector<Directory> out;
  const std::uint64_t file_size = f.size();
  if (file_size < 22) return out;
  const std::uint64_t tail_size = std::min<std::uint64_t>(file_size, 22 + 0xFFFF);
  const std::uint64_t tail_at = file_size - tail_size;
  std::vector<unsigned char> tail(tail_size);
  if (!read_at_offset(f, tail_at, tail.data(), tail.size())) return out;
  for (std::size_t i = tail_size - 22 + 1; i-- > 0;) {
    if (std::memcmp(&tail[i], "PK\x05\x06", 4) != 0) continue;
    if (auto dir = directory_of(f, &tail[i], tail_at + i)) out.push_back(*dir);
  }
  return out;
}

// The zip64 extra field replaces, in this order, each of the three values
// that the record itself gives as all ones.
void apply_zip64(const unsigned char* extra, std::size_t extra_size, std::uint64_t& size,
                 std::uint64_t& comp_size, std::uint64_t& offset) {
  for (std::size_t at = 0; at + 4 <= extra_size;) {
    const std::uint64_t id = le(extra + at, 2);
    const std::size_t len = le(extra + at + 2, 2);
    if (at + 4 + len > extra_size) return;
    if (id == 0x0001) {
      const unsigned char* v = extra + at + 4;
      std::size_t used = 0;
      for (std::uint64_t* field : {&size, &comp_size, &offset}) {
        if (*field != 0xFFFFFFFF) continue;
        if (used + 8 > len) return;
        *field = le(v + used, 8);
        used += 8;
      }
      return;
    }
    at += 4 + len;
  }
}

std::vector<EntryRange> entry_ranges(const ArchiveBytes& f, const Directory& dir) {
  std::vector<EntryRange> ranges;
  // libzip has read the same directory whole already; a directory too large
  // to hold is one it refused.
  if (dir.size > (std::uint64_t{1} << 31)) return ranges;
  std::vector<unsigned char> cd(dir.size);
  if (!read_at_offset(f, dir.offset, cd.data(), cd.size())) return ranges;
  for (std::size_t at = 0; at + 46 <= cd.size();) {
    const unsigned char* r = &cd[at];
    if (std::memcmp(r, "PK\x01\x02", 4) != 0) break;
    std::uint64_t comp_size = le(r + 20, 4);
    std::uint64_t size = le(r + 24, 4);
    const std::size_t name_len = le(r + 28, 2);
    const std::size_t extra_len = le(r + 30, 2);
    const std::size_t comment_len = le(r + 32, 2);
    std::uint64_t offset = le(r + 42, 4);
    const std::size_t record = 46 + name_len + extra_len + comment_len;
    if (at + record > cd.size()) break;
    apply_zip64(r + 46 + name_len, extra_len, size, comp_size, offset);
    const std::uint64_t begin = offset;
    const std::uint64_t header = 30 + name_len;
    const std::uint64_t end =
        begin > UINT64_MAX - header - comp_size ? UINT64_MAX : begin + header + comp_size;
    ranges.push_back({begin, end});
    at += record;
  }
  return ranges;
}

// Entries that share bytes (several directory records naming one stream, or
// one entry's data holding the next one's header) let a small file state a
// large archive; a real archive never has them.
Status check_ranges_apart(const ArchiveBytes& f) {
  for (const Directory& dir : find_directories(f)) {
    auto ranges = entry_ranges(f, dir);
    std::sort(ranges.begin(), ranges.end(),
              [](const EntryRange& a, const EntryRange& b) { return a.begin < b.begin; });
    for (std::size_t i = 1; i < ranges.size(); ++i)
      if (ranges[i].begin < ranges[i - 1].end)
        return fail(Error::zip("Entries of the archive overlap"));
  }
  return ok();
}

// libzip's view of an opened archive: a seekable source read at offsets of
// the one open file, which it frees with the archive.
struct ArchiveSource {
  std::shared_ptr<const ArchiveBytes> bytes;
  std::uint64_t at = 0;
  zip_error_t error{};

  zip_int64_t run(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    const std::uint64_t size = bytes->size();
    switch (cmd) {
      case ZIP_SOURCE_OPEN:
        at = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        const std::uint64_t left = at < size ? size - at : 0;
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(len, left));
        if (want == 0) return 0;
        auto n = bytes->read_at(at, static_cast<char*>(data), want);
        if (!n) {
          zip_error_set(&error, ZIP_ER_READ, EIO);
          return -1;
        }
        at += *n;
        return static_cast<zip_int64_t>(*n);
      }
      case ZIP_SOURCE_CLOSE:
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = size;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error, data, len);
      case ZIP_SOURCE_FREE:
        zip_error_fini(&error);
        delete this;
        return 0;
      case ZIP_SOURCE_SEEK: {
        const zip_int64_t to = zip_source_seek_compute_offset(at, size, data, len, &error);
        if (to < 0) return -1;
        at = static_cast<std::uint64_t>(to);
        return 0;
      }
      case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(at);
      // An empty file is no archive, as with a file opened by name.
      case ZIP_SOURCE_ACCEPT_EMPTY:
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_ACCEPT_EMPTY, ZIP_SOURCE_SUPPORTS, -1);
      default:
        zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  static zip_int64_t callback(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    return static_cast<ArchiveSource*>(self)->run(data, len, cmd);
  }
};

// libzip's archive over `bytes`, the caller's to discard, with libzip's
// reason (Zip) when it is none.
Result<zip_t*> open_source(std::shared_ptr<const ArchiveBytes> bytes, int flags) {
  zip_error_t error;
  zip_error_init(&error);
  auto* state = new ArchiveSource{std::move(bytes), 0, {}};
  zip_error_init(&state->error);
  zip_source_t* src = zip_source_function_create(&ArchiveSource::callback, state, &error);
  if (!src) {
    zip_error_fini(&state->error);
    delete state;
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return fail(Error::zip(std::move(text)));
  }
  zip_t* z = zip_open_from_source(src, flags, &error);
  if (!z) {
    zip_source_free(src);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return fail(Error::zip(std::move(text)));
  }
  zip_error_fini(&error);
  return z;
}

std::string entry_name(const zip_stat_t& st) {
  return (st.valid & ZIP_STAT_NAME) != 0 && st.name ? std::string(st.name) : "An entry";
}

std::string entry_too_large(const zip_stat_t& st) {
  return fmt::format("{} is too large to read", entry_name(st));
}

std::string entry_overruns(const zip_stat_t& st) {
  return fmt::format("{} holds more than the {} bytes it states", entry_name(st), st.size);
}

}  // namespace

// The closer is the type's own: a type of this file's anonymous namespace
// would give the class a member of internal linkage in a batched build.
struct ZipReader::Impl {
  struct ArchiveCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
  };
  std::unique_ptr<zip_t, ArchiveCloser> archive;
};

ZipReader::ZipReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipReader::~ZipReader() = default;
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;

Result<ZipReader> ZipReader::open(std::unique_ptr<ArchiveBytes> bytes) {
  std::shared_ptr<const ArchiveBytes> shared = std::move(bytes);
  auto impl = std::make_unique<Impl>();
  impl->archive.reset(TRY(open_source(shared, ZIP_RDONLY)));
  TRY(check_ranges_apart(*shared));
  return ZipReader(std::move(impl));
}

Status check_zip_consistency(std::unique_ptr<ArchiveBytes> bytes) {
  zip_discard(TRY(open_source(std::move(bytes), ZIP_RDONLY | ZIP_CHECKCONS)));
  return ok();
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
  std::optional<std::string> out(std::in_place);
  // Room for what the entry states, up to a document's size: grown by
  // doubling, a large entry held half as much again while it moved. The
  // room is only the archive's word, so it stays small whatever it states.
  if (auto stated = stated_size(index); stated && *stated <= max_bytes)
    out->reserve(static_cast<std::size_t>(std::min(*stated, kReservedEntryBytes)));
  auto read = stream_at(
      index,
      [&](std::string_view slice) -> Status {
        if (slice.size() > max_bytes - out->size()) return fail(Error::io("over the cap"));
        out->append(slice);
        return ok();
      },
      max_bytes);
  if (!read) return std::nullopt;
  return out;
}

Status ZipReader::stream_at(std::uint64_t index,
                            const std::function<Status(std::string_view slice)>& sink) const {
  return stream_at(index, sink, UINT64_MAX);
}

// The stated size is the archive's word, and what is read holds to it: the
// data may inflate to far more than its header says (its checksum made to
// match), and nothing past the stated end is handed on.
Status ZipReader::stream_at(std::uint64_t index,
                            const std::function<Status(std::string_view slice)>& sink,
                            std::uint64_t max_bytes) const {
  zip_t* z = impl_->archive.get();
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(z, index, 0, &st) != 0) return fail(Error::zip(zip_strerror(z)));
  const bool sized = (st.valid & ZIP_STAT_SIZE) != 0;
  if (sized && st.size > max_bytes) return fail(Error::zip(entry_too_large(st)));
  const std::uint64_t stated = sized ? st.size : UINT64_MAX;

  EntryPtr entry(zip_fopen_index(z, index, 0));
  if (!entry) return fail(Error::zip(zip_strerror(z)));
  std::uint64_t total = 0;
  char slice[kSlice];
  for (;;) {
    // One byte more than is left is enough to tell an entry that overruns.
    const std::uint64_t left = stated - total;
    const std::size_t want =
        left >= sizeof slice ? sizeof slice : static_cast<std::size_t>(left) + 1;
    zip_int64_t n = zip_fread(entry.get(), slice, want);
    if (n < 0) return fail(Error::io(zip_file_strerror(entry.get())));
    if (n == 0) break;
    if (static_cast<std::uint64_t>(n) > left) return fail(Error::zip(entry_overruns(st)));
    total += static_cast<std::uint64_t>(n);
    TRY(sink(std::string_view(slice, static_cast<std::size_t>(n))));
  }
  if (zip_fclose(entry.release()) != 0)
    return fail(Error::io("the entry's checksum doesn't match"));
  return ok();
}

}  // namespace quarn
