#pragma once
// Writing zip archives whose entries are streamed from their files: libzip
// pulls each entry's bytes only when the archive is finished, writing into
// the output the platform layer gives (create_archive,
// platform/archive_files.hpp: a temporary file beside the target, renamed
// over the target once complete), so the target never holds a partial
// archive and a failed write leaves an earlier file there whole.
//
// Every entry carries the same settings: Deflate level 6 (folders stored),
// modified 1980-01-01 00:00, made on Unix with 0644 (folders 0755), its name
// flagged as UTF-8 only when it holds bytes beyond ASCII.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "archive/archive_io.hpp"
#include "util/error.hpp"

struct zip;  // libzip's archive, zip_t

namespace quarn {

// Reads up to `size` bytes of an entry's content into `data`; 0 at its end.
using ContentReader = std::move_only_function<Result<std::size_t>(char* data, std::size_t size)>;
// Opens an entry's content when the archive comes to write it. The reader it
// gives is dropped once the entry is written. This place opens no files:
// the caller's opener decides how (without following links, without
// blocking on a FIFO).
using ContentOpener = std::move_only_function<Result<ContentReader>()>;

class ZipWriter {
 public:
  // Starts the archive that finish() writes into `output`; nothing is
  // written yet. Fails only when libzip refuses (Zip); a folder that is
  // missing or can't be written to shows at finish(), as the output's error.
  static Result<ZipWriter> create(std::unique_ptr<ArchiveOutput> output);

  // Without finish(), nothing is left at the target and the output's file,
  // if begun, is removed.
  ~ZipWriter();
  ZipWriter(ZipWriter&& o) noexcept;
  ZipWriter& operator=(ZipWriter&& o) noexcept;
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // A file entry read through `open` at finish(). With `size` (what the
  // caller saw of the file) libzip gives the entry the ZIP64 form only when
  // it needs it; without, the entry is ZIP64 from its local header on. The
  // name must be valid UTF-8.
  Status add_file(const std::string& name, ContentOpener open,
                  std::optional<std::uint64_t> size = std::nullopt);
  // A file entry holding `text`, its size known.
  Status add_text(const std::string& name, std::string text);
  // A stored, empty folder entry streamed like a file without a size (ZIP64).
  Status add_streamed_folder(const std::string& name);
  // A folder entry in the ordinary form.
  Status add_folder(const std::string& name);

  // Writes the archive, pulling every entry's content, and puts it in place.
  // Fails with the first error an opener, a reader or the output gave, else
  // libzip's (Zip); after a failure the target is as it was.
  Status finish();

  // What the writer shares with its entries' sources.
  struct Shared;

 private:
  ZipWriter(::zip* za, std::shared_ptr<Shared> shared);
  Status add_source(const std::string& name, ContentOpener open, std::optional<std::uint64_t> size,
                    bool folder);
  Status set_attributes(std::uint64_t index, bool folder);
  Error zip_failure() const;

  ::zip* za_ = nullptr;
  std::shared_ptr<Shared> shared_;
};

}  // namespace quarn
