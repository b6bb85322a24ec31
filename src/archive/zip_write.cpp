/*
 * Builds a zip archive through libzip, which pulls entry contents only when finish() closes the
 * archive; adding an entry just registers a source for it. One callback source feeds each streamed
 * entry from its opener, and another passes the finished bytes on to an ArchiveOutput. Both kinds
 * record into one shared slot, so finish() can report the first real cause of a failure. Times and
 * modes are constants, so entries carry nothing of the clock or of the files they came from.
 */
#include "archive/zip_write.hpp"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace quarn {

namespace {

constexpr zip_uint16_t kDosTime = 0x0000;  // 00:00:00
// DOS dates pack the years since 1980 from bit 9, the month from bit 5 and the day below: 0 << 9 |
// 1 << 5 | 1 is 0x21.
constexpr zip_uint16_t kDosDate = 0x0021;  // 1980-01-01
constexpr zip_uint32_t kFileMode = 0100644;
constexpr zip_uint32_t kFolderMode = 040755;

}  // namespace

// The first failure met while libzip pulled data from our sources; it is the
// archive's error rather than libzip's own summary of it.
struct ZipWriter::Shared {
  // Empty until a source fails; later failures leave it as it is.
  std::optional<Error> first;
};

namespace {

// One entry's bytes, pulled by libzip while it writes the archive. Without
// an opener the entry is empty (a folder entry).
struct StreamSource {
  ContentOpener opener;
  // None when the length isn't known ahead; STAT then leaves the size out.
  std::optional<std::uint64_t> size;
  std::shared_ptr<ZipWriter::Shared> shared;
  // Set by OPEN and dropped by CLOSE or FREE, so what it captured is held no longer than the
  // reading lasts.
  ContentReader reader;
  zip_error_t error{};

  // Records the failure twice: in full for finish(), and as a libzip code that ZIP_SOURCE_ERROR
  // hands over. The -1 tells libzip that the command failed.
  zip_int64_t fail_with(Error e, int zip_code, int sys) {
    if (!shared->first) shared->first = std::move(e);
    zip_error_set(&error, zip_code, sys);
    return -1;
  }

  zip_int64_t run(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    switch (cmd) {
      case ZIP_SOURCE_OPEN: {
        // A folder's source opens without a reader, and READ then reports 0 bytes, which is the
        // end of the data.
        if (!opener) return 0;
        auto opened = opener();
        if (!opened) return fail_with(std::move(opened.error()), ZIP_ER_OPEN, EIO);
        reader = std::move(*opened);
        return 0;
      }
      case ZIP_SOURCE_READ: {
        if (!reader) return 0;
        auto n = reader(static_cast<char*>(data), len);
        if (!n) return fail_with(std::move(n.error()), ZIP_ER_READ, EIO);
        return static_cast<zip_int64_t>(*n);
      }
      case ZIP_SOURCE_CLOSE:
        reader = nullptr;
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        if (size) {
          st->size = *size;
          st->valid |= ZIP_STAT_SIZE;
        }
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error, data, len);
      case ZIP_SOURCE_FREE:
        reader = nullptr;
        zip_error_fini(&error);
        // The state owns itself once its source exists, and FREE is the last command it gets; no
        // member may be touched after this.
        delete this;
        return 0;
      // No seek is offered, as a ContentReader only goes forward. The -1 ends the argument list.
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
      default:
        zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  static zip_int64_t callback(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    return static_cast<StreamSource*>(self)->run(data, len, cmd);
  }
};

// The archive's own file, as libzip writes it: a source that is only ever
// written, into the output the platform layer gave. The target is replaced
// whole, so what it held reads as empty.
struct OutputSource {
  std::unique_ptr<ArchiveOutput> output;
  std::shared_ptr<ZipWriter::Shared> shared;
  zip_error_t error{};
  // True from a successful begin until commit or rollback; it tells FREE whether a new file is
  // still pending.
  bool writing = false;
  std::uint64_t length = 0;  // of what was written

  zip_int64_t failed(Error e, int zip_code) {
    if (!shared->first) shared->first = std::move(e);
    zip_error_set(&error, zip_code, EIO);
    return -1;
  }

  zip_int64_t run(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    switch (cmd) {
      case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = 0;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_OPEN:
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_READ:
      case ZIP_SOURCE_SEEK:
      case ZIP_SOURCE_TELL:
        return 0;
      case ZIP_SOURCE_BEGIN_WRITE:
        if (auto begun = output->begin(); !begun)
          return failed(std::move(begun.error()), ZIP_ER_TMPOPEN);
        // Set only once begin has succeeded, so FREE doesn't roll back a file that was never
        // started.
        writing = true;
        length = 0;
        return 0;
      case ZIP_SOURCE_WRITE:
        if (auto wrote = output->write(std::string_view(static_cast<const char*>(data), len));
            !wrote)
          return failed(std::move(wrote.error()), ZIP_ER_WRITE);
        // libzip may seek back to rewrite a header, and that must not shrink the length: after 100
        // bytes, a seek to 10 and a write of 4, the position is 14 and the length stays 100.
        length = std::max(length, output->position());
        return static_cast<zip_int64_t>(len);
      case ZIP_SOURCE_SEEK_WRITE: {
        // Turns libzip's set, current or end seek into an absolute offset, with the end being the
        // furthest byte written. A target out of range sets the error itself, so nothing goes into
        // the shared slot.
        const zip_int64_t to =
            zip_source_seek_compute_offset(output->position(), length, data, len, &error);
        if (to < 0) return -1;
        if (auto sought = output->seek(static_cast<std::uint64_t>(to)); !sought)
          return failed(std::move(sought.error()), ZIP_ER_SEEK);
        return 0;
      }
      case ZIP_SOURCE_TELL_WRITE:
        return static_cast<zip_int64_t>(output->position());
      case ZIP_SOURCE_COMMIT_WRITE:
        writing = false;
        if (auto put = output->commit(); !put) return failed(std::move(put.error()), ZIP_ER_RENAME);
        return 0;
      case ZIP_SOURCE_ROLLBACK_WRITE:
        writing = false;
        output->rollback();
        return 0;
      case ZIP_SOURCE_REMOVE:
        if (auto gone = output->remove_target(); !gone)
          return failed(std::move(gone.error()), ZIP_ER_REMOVE);
        return 0;
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error, data, len);
      case ZIP_SOURCE_FREE:
        // Reached with a file pending when the source is freed in the middle of a write; the
        // target then stays as it was.
        if (writing) output->rollback();
        zip_error_fini(&error);
        delete this;
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS,
            ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE,
            ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
      default:
        zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  static zip_int64_t callback(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    return static_cast<OutputSource*>(self)->run(data, len, cmd);
  }
};

}  // namespace

Result<ZipWriter> ZipWriter::create(std::unique_ptr<ArchiveOutput> output) {
  auto shared = std::make_shared<Shared>();
  auto* state = new OutputSource{std::move(output), shared, {}, false};
  zip_error_init(&state->error);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_function_create(&OutputSource::callback, state, &error);
  // Without a source no FREE will ever come, so the state is deleted by hand here.
  if (!src) {
    zip_error_fini(&state->error);
    delete state;
    Error err = Error::zip(zip_error_strerror(&error));
    zip_error_fini(&error);
    return fail(err);
  }
  zip_t* za = zip_open_from_source(src, ZIP_CREATE | ZIP_TRUNCATE, &error);
  // A failed open leaves the source with the caller; freeing it sends FREE, which deletes the
  // state, so deleting it here too would be a double free. After a successful open the archive
  // owns the source.
  if (!za) {
    zip_source_free(src);
    Error err = Error::zip(zip_error_strerror(&error));
    zip_error_fini(&error);
    return fail(err);
  }
  zip_error_fini(&error);
  return ZipWriter(za, std::move(shared));
}

ZipWriter::ZipWriter(zip_t* za, std::shared_ptr<Shared> shared)
    : za_(za), shared_(std::move(shared)) {}

// Discarding writes nothing, so entries added without a successful finish() are dropped. The
// pointer is null after finish() or a move.
ZipWriter::~ZipWriter() {
  if (za_) zip_discard(za_);
}

ZipWriter::ZipWriter(ZipWriter&& o) noexcept
    : za_(std::exchange(o.za_, nullptr)), shared_(std::move(o.shared_)) {}

ZipWriter& ZipWriter::operator=(ZipWriter&& o) noexcept {
  if (this != &o) {
    if (za_) zip_discard(za_);
    za_ = std::exchange(o.za_, nullptr);
    shared_ = std::move(o.shared_);
  }
  return *this;
}

// The opener runs during finish(), not here, so whatever it refers to must live until then.
Status ZipWriter::add_file(const std::string& name, ContentOpener open,
                           std::optional<std::uint64_t> size) {
  return add_source(name, std::move(open), size, false);
}

Status ZipWriter::add_text(const std::string& name, std::string text) {
  auto bytes = std::make_shared<const std::string>(std::move(text));
  const std::uint64_t size = bytes->size();
  // The text is shared between the opener and its readers because it is read long after add_text
  // returns. Each opening starts a new reader at byte 0.
  ContentOpener open = [bytes]() -> Result<ContentReader> {
    return ContentReader(
        [bytes, at = std::size_t{0}](char* out, std::size_t n) mutable -> Result<std::size_t> {
          // For a 5-byte text read 3 bytes at a time this gives 3, then 2, then 0, which ends the
          // entry.
          const std::size_t k = std::min(n, bytes->size() - at);
          std::memcpy(out, bytes->data() + at, k);
          at += k;
          return k;
        });
  };
  return add_source(name, std::move(open), size, false);
}

// The folder goes through add_source with an empty source, and its name is used as given;
// zip_dir_add, which add_folder calls, appends a missing trailing slash.
Status ZipWriter::add_streamed_folder(const std::string& name) {
  return add_source(name, nullptr, std::nullopt, true);
}

Status ZipWriter::add_folder(const std::string& name) {
  zip_int64_t idx = zip_dir_add(za_, name.c_str(), ZIP_FL_ENC_UTF_8);
  if (idx < 0) return fail(zip_failure());
  return set_attributes(static_cast<zip_uint64_t>(idx), true);
}

// All reading, compressing and writing happens in zip_close. Success frees the archive, so the
// pointer is cleared and the writer can take no more entries; on failure the archive is still
// held, and the destructor discards it.
Status ZipWriter::finish() {
  if (zip_close(za_) == 0) {
    za_ = nullptr;
    return ok();
  }
  if (shared_->first) return fail(*shared_->first);
  return fail(zip_failure());
}

// ZIP_FL_ENC_UTF_8 marks a name as UTF-8 only when it holds a byte beyond
// ASCII; a plain ASCII name goes without the flag.
Status ZipWriter::add_source(const std::string& name, ContentOpener open,
                             std::optional<std::uint64_t> size, bool folder) {
  auto* src_state = new StreamSource{std::move(open), size, shared_, nullptr, {}};
  zip_error_init(&src_state->error);
  zip_source_t* src = zip_source_function(za_, &StreamSource::callback, src_state);
  // Ownership moves in steps: the state is ours until the source exists, the source is ours until
  // zip_file_add succeeds, and from then on the archive frees both.
  if (!src) {
    zip_error_fini(&src_state->error);
    delete src_state;
    return fail(zip_failure());
  }
  zip_int64_t idx = zip_file_add(za_, name.c_str(), src, ZIP_FL_ENC_UTF_8);
  if (idx < 0) {
    zip_source_free(src);
    return fail(zip_failure());
  }
  auto i = static_cast<zip_uint64_t>(idx);
  if (zip_set_file_compression(za_, i, folder ? ZIP_CM_STORE : ZIP_CM_DEFLATE, folder ? 0 : 6) != 0)
    return fail(zip_failure());
  return set_attributes(i, folder);
}

Status ZipWriter::set_attributes(std::uint64_t index, bool folder) {
  // Unix keeps the mode in the upper 16 bits of the external attributes: 0100644 is 0x81A4, stored
  // as 0x81A40000.
  if (zip_file_set_external_attributes(za_, index, 0, ZIP_OPSYS_UNIX,
                                       (folder ? kFolderMode : kFileMode) << 16) != 0 ||
      zip_file_set_dostime(za_, index, kDosTime, kDosDate, 0) != 0)
    return fail(zip_failure());
  return ok();
}

// Takes the error from the archive itself, so za_ must still be held, and no other libzip call on
// it should come between the failure and this.
Error ZipWriter::zip_failure() const {
  return Error::zip(zip_error_strerror(zip_get_error(za_)));
}

}  // namespace quarn
