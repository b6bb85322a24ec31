#pragma once
// The temporaries our writers put beside the files they write, and the sweep
// of those a killed run left behind. write_atomic (fs.hpp) writes into
// ".{name}.{8 hex}.tmp"; libzip writes an archive into "{archive}.{6 of
// 0-9 a-z}" (its own mkstemp-like call) and renames that over the archive
// once complete. A process killed between the two leaves the temporary for
// ever, a backup's at the archive's full size.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/file_lock.hpp"
#include "util/error.hpp"

namespace quarn {

enum class TemporaryKind {
  AtomicWrite,  // write_atomic's, beside any file
  Archive,      // libzip's, beside a ".zip"
};

// Whether `file_name` (one name, not a path) has the form `kind` of writer
// gives its temporaries.
bool is_temporary_name(std::string_view file_name, TemporaryKind kind);

// A fresh name of write_atomic's form beside `target`, for writers that
// finish a file of their own and rename it over `target`: what a killed run
// leaves there is swept like write_atomic's own.
std::filesystem::path temporary_beside(const std::filesystem::path& target);

// Removes the regular files directly in `dir` (not below it, no link
// followed) whose names are temporaries of `kind` and that were last written
// before `before`. A temporary of this run or of a writer still at work is
// younger; one a killed run left is older. Returns how many went. Never
// fails: a folder that cannot be listed and a file that cannot be removed
// stay as they are. Any thread; blocks on the disk for one listing of `dir`.
std::size_t remove_stale_temporaries(const std::filesystem::path& dir, TemporaryKind kind,
                                     std::chrono::system_clock::time_point before);
// The same in `dir` and every folder below it, no link followed or entered:
// for trees our writers place files in at any depth (an instance's game
// folder). Blocks on the disk for one listing of each folder.
std::size_t remove_stale_temporaries_below(const std::filesystem::path& dir, TemporaryKind kind,
                                           std::chrono::system_clock::time_point before);

// A new folder "{prefix}-{6 random}" that only this user may enter, under
// the system's temporary folder ($TMPDIR when absolute, else /tmp), removed
// with everything in it when the object goes (links inside removed, never
// followed). Its lock (HeldLock) is held while it lives, so a later start
// can tell what a killed run left. Move-only.
// Removes the folders PrivateTempDir::make(prefix) made in the system's
// temporary folder that no live owner holds and that were last changed
// before `before`: what runs killed while they used one left. Only this
// user's folders; never fails. Blocks on the disk.
std::size_t remove_abandoned_private_temp_dirs(std::string_view prefix,
                                               std::chrono::system_clock::time_point before);

class PrivateTempDir {
 public:
  // Io when the folder cannot be made.
  static Result<PrivateTempDir> make(std::string_view prefix);
  PrivateTempDir(PrivateTempDir&& o) noexcept
      : path_(std::move(o.path_)), lock_(std::move(o.lock_)) {
    o.path_.clear();
  }
  PrivateTempDir& operator=(PrivateTempDir&&) = delete;
  PrivateTempDir(const PrivateTempDir&) = delete;
  ~PrivateTempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  PrivateTempDir(std::filesystem::path path, HeldLock lock)
      : path_(std::move(path)), lock_(std::move(lock)) {}
  std::filesystem::path path_;
  std::optional<HeldLock> lock_;
};

}  // namespace quarn
