#pragma once
// The temporaries our writers put beside the files they write, and the sweep
// of those a killed run left behind. Every writer of ours (write_atomic in
// fs.hpp, the placed files, the archives we write) writes into ".{name}.{8
// hex}.tmp" and renames that over the file once complete; libzip's own file
// writer, which earlier builds used for archives, wrote "{archive}.{6 of 0-9
// a-z}". A process killed between the two leaves the temporary for ever, a
// backup's at the archive's full size.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/file_lock.hpp"
#include "platform/fs.hpp"
#include "util/error.hpp"

namespace quarn {

enum class TemporaryKind {
  AtomicWrite,  // ours, beside any file
  Archive,      // libzip's, beside a ".zip", from earlier builds
};

// Whether `file_name` (one name, not a path) has the form `kind` of writer
// gives its temporaries.
bool is_temporary_name(std::string_view file_name, TemporaryKind kind);

// A fresh name of our temporaries' form beside `target`, for every writer
// that finishes a file and renames it over `target`: what a killed run
// leaves there is swept.
std::filesystem::path temporary_beside(const std::filesystem::path& target);

// A temporary of ours while a writer of this process fills it: a fresh name
// beside `target` (temporary_beside), known to this process's sweeps from
// before the file is made until the object goes, so that no sweep of this
// process ever takes it, whatever its time says. Hold it until the file was
// renamed into place or removed. Move-only; any thread.
class LiveTemporary {
 public:
  explicit LiveTemporary(const std::filesystem::path& target);
  LiveTemporary(LiveTemporary&& o) noexcept
      : target_(std::move(o.target_)), path_(std::move(o.path_)) {
    o.path_.clear();
  }
  LiveTemporary& operator=(LiveTemporary&&) = delete;
  LiveTemporary(const LiveTemporary&) = delete;
  ~LiveTemporary();
  const std::filesystem::path& path() const { return path_; }
  // Moves on to another fresh name, for a writer whose name was taken.
  void renew();

 private:
  std::filesystem::path target_;
  std::filesystem::path path_;
};

// The time the system stamps a file written now with. A file's times come
// from the kernel's coarse clock, which lags a precise reading of the clock
// by up to a scheduler tick: "written before a start" told by a precise
// reading would take a file written just after it. A start read from here is
// never later than the time of anything written after it.
std::chrono::system_clock::time_point file_clock_now();

// Removes the regular files directly in `dir` (not below it, no link
// followed) whose names are temporaries of `kind`, not live in this process
// (LiveTemporary), and
// that were last written before `before` (a time of file_clock_now()). A
// temporary of this run or of a writer still at work is younger; one a
// killed run left is older. Returns how many went. Never fails: a folder
// that cannot be listed and a file that cannot be removed stay as they are.
// Any thread; blocks on the disk for one listing of `dir`.
std::size_t remove_stale_temporaries(const std::filesystem::path& dir, TemporaryKind kind,
                                     std::chrono::system_clock::time_point before);

// Where below a folder the program itself writes files, so that a sweep
// takes nothing else: a file of the player's (or of another program) named
// like one of our temporaries stays. A folder is named by its path below the
// swept folder, names joined by "/" ("" is the swept folder itself).
struct TemporaryPlaces {
  // Whether the sweep goes into `folder`, a real folder (never a link).
  std::function<bool(std::string_view folder)> enters;
  // Whether the program writes a file named `target` in `folder`: then a
  // temporary standing for it is ours.
  std::function<bool(std::string_view folder, std::string_view target)> writes;

  // Every folder and every name: a tree only the program writes in.
  static TemporaryPlaces everywhere();
};

// As remove_stale_temporaries in `dir` and in every folder below it that
// `places` enters, taking only the temporaries of files `places` says the
// program writes there; no link below `dir` is followed or entered, and a
// link at `dir` itself only with Links::Follow. Blocks on the disk for one
// listing of each folder entered.
std::size_t remove_stale_temporaries_below(const std::filesystem::path& dir, TemporaryKind kind,
                                           std::chrono::system_clock::time_point before,
                                           const TemporaryPlaces& places,
                                           Links top = Links::NoFollow);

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
  // As make, `made` run once the folder exists and before it has its name
  // and its lock: the moment a test puts another start's sweep at.
  static Result<PrivateTempDir> make(std::string_view prefix, const std::function<void()>& made);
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
