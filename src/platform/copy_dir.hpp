#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "platform/fs.hpp"
#include "util/error.hpp"

namespace quarn {

// Leaves a source entry (and, for a folder, its whole tree) out of a copy.
using CopySkip = std::function<bool(const std::filesystem::path& source_entry)>;

// Copies one file's content to `target`, which it replaces (a link at
// `target` is removed, not written through), keeping its permission bits.
// The source is opened without waiting, so a FIFO, socket or device at it
// (or put there since it was listed) copies nothing and is no failure; a
// folder fails with "Is a directory". Io on any other failure; a partly
// written target stays. Blocks on the disk; any thread.
Status copy_one_file(const std::filesystem::path& source, const std::filesystem::path& target);
// The same from a file already open (a regular file, read from its start),
// for a caller that reached it by a walk of its own: what is copied is what
// was opened, whatever is at its path by now.
Status copy_open_file(const FileHandle& source, const std::filesystem::path& target);
// copy_open_file of a file that may hold at most `max_bytes` (its size when
// it was listed): one that holds more when it is opened, or has more once
// that much is copied, fails ("it grew after it was listed"), so a file that
// keeps growing never fills the disk.
Status copy_open_file_within(const FileHandle& source, const std::filesystem::path& target,
                             std::uint64_t max_bytes);

// Copies the tree under `source` into `target`, creating `target` with its
// parents. Entries go in listing order: a real folder (not a link to one) by
// the same walk, anything else as a file whose content replaces a file of
// that name; links are followed, so a link to a folder fails the copy. Files
// keep their permission bits. Entries that are neither files nor folders
// (FIFOs, sockets, devices, also behind a link) are left out, since reading
// them could block for ever or never end; so is `target` itself when it lies
// inside `source`. Stops at the first failure (Io); what was copied stays.
Status copy_dir_all(const std::filesystem::path& source, const std::filesystem::path& target,
                    const CopySkip& skip = {});

}  // namespace quarn
