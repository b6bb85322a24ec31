#pragma once
// The one way an archive file is opened or written: opened once, as the
// regular file it must be (a FIFO or a device would block the open or never
// end, a link would lead anywhere), and read from that one descriptor; or
// written beside its target and put in its place once whole.

#include <filesystem>
#include <memory>

#include "archive/archive_io.hpp"
#include "archive/zip_reader.hpp"
#include "archive/zip_write.hpp"
#include "platform/fs.hpp"
#include "util/error.hpp"

namespace quarn {

// The file at `path`, opened once without waiting on it and read at offsets
// from that descriptor, whatever the path names later. A link at the path is
// refused unless `links` is Follow (a content folder's own links are the
// player's); a FIFO, a device, a socket or a folder is refused at once, and
// so is a link: Io "{path} is not a regular file". Nothing at the path is Io
// with the system's words. Blocks on the disk; any thread.
Result<std::unique_ptr<ArchiveBytes>> open_archive_bytes(const std::filesystem::path& path,
                                                         Links links = Links::NoFollow);

// The archive at `path`, opened as open_archive_bytes opens it; a file that
// is no readable archive is a Zip error (ZipReader::open). Pass the reader
// along rather than the path: each open of a path is another look at what
// it names by then.
Result<ZipReader> open_archive(const std::filesystem::path& path, Links links = Links::NoFollow);

// A writer of the archive that finish() puts at `target`: written into a
// temporary beside it (temporaries.hpp) and renamed over it once whole; a
// writer dropped unfinished, or one that fails, removes the temporary.
Result<ZipWriter> create_archive(const std::filesystem::path& target);

}  // namespace quarn
