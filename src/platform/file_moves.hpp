#pragma once
// Moves of the player's own files (content in and out of the trash, a file
// switched on or off) that never put one file in place of another: POSIX
// rename replaces its target silently, and a content file lost that way is
// gone for good. Whole-file writes keep replacing (write_atomic), and so do
// the moves of our own files onto the name they were made for
// (rename_replacing).

#include <filesystem>

#include "util/error.hpp"

namespace quarn {

enum class MoveOutcome {
  Moved,
  // Something (a file, a folder, a link) already had the target's name;
  // nothing was moved.
  TargetTaken,
};

// Renames `from` to `to` only while nothing is at `to`, in one step that no
// other writer can slip between. A file system without such a rename (some
// network and FUSE mounts) fails the move with an Io error; it is never done
// by a rename that could replace. Across file systems this is an Io error
// too (see move_no_replace). Blocks on the disk.
Result<MoveOutcome> rename_no_replace(const std::filesystem::path& from,
                                      const std::filesystem::path& to);

// rename_no_replace, and across file systems a copy: a regular file (its
// permission bits kept) or a folder's tree (copy_dir_all) is copied under a
// temporary name beside `to`, flushed, renamed into place without replacing,
// and only then is `from` removed. A failure before that last rename leaves
// `from` whole and no copy behind. When a file's source cannot be removed
// afterwards, the copy is taken back and the error returned; a folder's copy
// stays (it is the one whole tree then) with the error returned. Anything
// else at `from` (a link, a FIFO) is not moved across file systems (Io).
// Blocks on the disk for as long as the copy takes.
Result<MoveOutcome> move_no_replace(const std::filesystem::path& from,
                                    const std::filesystem::path& to);

// The plain rename: `from` takes the name `to`, replacing a file there (or,
// for a folder, an empty folder) in one step. Io on a failure, across file
// systems too ("Invalid cross-device link"). For a file finished under a
// temporary name (a download's part file) or a folder swapped for its next
// version; never for the player's own files. Blocks on the disk.
Status rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace quarn
