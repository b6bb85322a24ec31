#pragma once
// Locks that tell whether whoever made something is still at work on it. The
// system lets go of a lock when its holder ends, however it ends, so a lock
// that can be taken marks what it guards as left behind by a run that was
// killed. Advisory and per open file (flock): two holders in one process
// exclude each other too, and a program started meanwhile never inherits one.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/folders.hpp"
#include "platform/fs.hpp"
#include "util/error.hpp"

namespace quarn {

enum class LockFile {
  Create,    // made (rw-------) when missing
  Existing,  // only one that is there already
};

class HeldLock {
 public:
  // Opens the file at `path` without following a link at it and takes its
  // lock without waiting. Nothing when another holder has it; Io when it
  // can't be opened (a missing file with LockFile::Existing is ENOENT).
  static Result<std::optional<HeldLock>> take(const std::filesystem::path& path, LockFile open);

  // Whether `path` still names the locked file: once it was removed or
  // replaced, holding the lock guards nothing there.
  bool still_at(const std::filesystem::path& path) const;
  // The locked file's facts (its last change, for one).
  Result<FileInfo> info() const { return file_.info(); }

 private:
  explicit HeldLock(FileHandle file) : file_(std::move(file)) {}
  FileHandle file_;
};

// Why a folder may be removed as abandoned, given its lock file's name.
enum class Unlocked {
  // A folder without the lock file is not ours to judge: it stays.
  Stays,
  // A folder without the lock file was left before it got one (or by a
  // run that knew no lock): it goes when older than the cut-off.
  Goes,
};

// Removes (with everything in them, no link followed) the folders directly
// in `parent` whose names `pick` accepts and whose lock file `lock_name`
// inside can be taken, that lock file (or, without one, the folder) last
// changed before `before`: what a holder killed before that left. A folder
// whose lock is held stays, and so does anything younger, which a writer
// may be making right now. Links and files in `parent` stay. Each goes as
// remove_folder_in_order takes it, `first` first and the lock file last, so
// a removal cut short leaves a folder that the next sweep still takes, and
// through the descriptor it was judged by: a link put at its name (or at
// any name below) meanwhile is removed as a link, never followed. `hook`
// runs before the removal enters each folder, this one first. Returns how
// many went; never fails (what can't be looked at or removed stays, and so
// does a folder of another user). Any thread; blocks on the disk.
std::size_t remove_abandoned_folders(const std::filesystem::path& parent,
                                     const std::function<bool(std::string_view name)>& pick,
                                     std::string_view lock_name, Unlocked unlocked,
                                     std::chrono::system_clock::time_point before,
                                     std::string_view first = {},
                                     const BeforeEnteringFolder& hook = {});

// Removes `folder` with everything in it as remove_tree does, links as
// links: the entry `first` (when named) before anything else, the entry
// `last` (when named) after everything else, then the folder. A removal cut
// short (by a kill) leaves `last` for as long as anything else is left, and
// never leaves `first` without what came with it. A link at `folder` itself
// stays. Never fails: what can't be removed stays. Blocks on the disk.
void remove_folder_in_order(const std::filesystem::path& folder, std::string_view first,
                            std::string_view last);

}  // namespace quarn
