#include "platform/file_lock.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/linux/stat_info.hpp"
#include "platform/linux/tree_removal.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

std::int64_t lock_ns_of(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

std::int64_t stat_modified_ns(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// The lock file `name` in the folder `dir`, opened without waiting on
// anything (a FIFO there is no lock file) and locked if free: the descriptor,
// -1 with errno EWOULDBLOCK when another holder has it, -1 with errno set
// when it can't be opened.
int lock_at(int dir, const char* name, LockFile open) {
  int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  if (open == LockFile::Create) flags |= O_CREAT;
  const int fd = ::openat(dir, name, flags, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  int rc;
  do rc = ::flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

bool same_file_at(int dir, const char* name, int fd) {
  struct stat at {
  }, held{};
  return ::fstatat(dir, name, &at, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &held) == 0 &&
         at.st_dev == held.st_dev && at.st_ino == held.st_ino;
}

using linux_fs::OwnedFd;

// Whether the folder `name` in `parent`, opened into `dir`, was abandoned
// before `before_ns`; its lock, when it has one, stays taken in `lock` while
// the caller removes the folder through `dir`, so no new holder can take it
// meanwhile.
bool abandoned(int parent, const char* name, const std::string& lock_name, Unlocked unlocked,
               std::int64_t before_ns, OwnedFd& dir, OwnedFd& lock) {
  dir = linux_fs::open_folder_at(parent, name);
  struct stat folder {};
  if (!dir.is_open() || ::fstat(dir.get(), &folder) != 0 || folder.st_uid != ::geteuid())
    return false;
  lock = OwnedFd(lock_at(dir.get(), lock_name.c_str(), LockFile::Existing));
  struct stat st {};
  if (lock.is_open()) {
    // A holder that finished removed the file before it let go: a lock
    // taken then is on a file nobody can find any more.
    return same_file_at(dir.get(), lock_name.c_str(), lock.get()) &&
           ::fstat(lock.get(), &st) == 0 && stat_modified_ns(st) < before_ns;
  }
  if (errno != ENOENT || unlocked == Unlocked::Stays) return false;
  return stat_modified_ns(folder) < before_ns;
}

// The folder `name` of `parent`, already open as `dir`, removed as
// remove_folder_in_order promises, through `dir` alone: what the name holds
// by now is never looked at again until the empty folder itself goes.
void remove_open_folder(int parent, const char* name, int dir, const fs::path& shown,
                        std::string_view first, std::string_view last,
                        const BeforeEnteringFolder& hook) {
  const std::string first_name(first), last_name(last);
  if (!first.empty()) (void)linux_fs::remove_at(dir, first_name.c_str(), shown / first_name, hook);
  (void)linux_fs::empty_folder_at(dir, shown, last, hook);
  if (!last.empty()) (void)linux_fs::remove_at(dir, last_name.c_str(), shown / last_name, hook);
  (void)linux_fs::remove_emptied_folder(parent, name, dir);
}

}  // namespace

Result<std::optional<HeldLock>> HeldLock::take(const fs::path& path, LockFile open) {
  const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const int dir = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return fail(Error::from_errno(errno));
  const int fd = lock_at(dir, path.filename().c_str(), open);
  const int err = errno;
  ::close(dir);
  if (fd >= 0) return std::optional<HeldLock>(HeldLock(FileHandle::adopt(fd)));
  if (err == EWOULDBLOCK) return std::optional<HeldLock>();
  return fail(Error::from_errno(err));
}

bool HeldLock::still_at(const fs::path& path) const {
  struct stat at {
  }, held{};
  return ::lstat(path.c_str(), &at) == 0 && ::fstat(file_.native(), &held) == 0 &&
         at.st_dev == held.st_dev && at.st_ino == held.st_ino;
}

void remove_folder_in_order(const fs::path& folder, std::string_view first, std::string_view last) {
  const fs::path parent = folder.has_parent_path() ? folder.parent_path() : fs::path(".");
  OwnedFd holder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!holder.is_open()) return;
  const std::string name = folder.filename();
  // A link at the name is no folder of ours: it stays, and nothing it names
  // is touched.
  OwnedFd dir = linux_fs::open_folder_at(holder.get(), name.c_str());
  if (!dir.is_open()) return;
  remove_open_folder(holder.get(), name.c_str(), dir.get(), folder, first, last, {});
}

std::size_t remove_abandoned_folders(const fs::path& parent,
                                     const std::function<bool(std::string_view name)>& pick,
                                     std::string_view lock_name, Unlocked unlocked,
                                     std::chrono::system_clock::time_point before,
                                     std::string_view first, const BeforeEnteringFolder& hook) {
  DIR* listing = ::opendir(parent.c_str());
  if (!listing) return 0;
  const std::string lock(lock_name);
  const std::int64_t before_ns = lock_ns_of(before);
  std::size_t removed = 0;
  while (const dirent* e = ::readdir(listing)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == ".." || !pick(name)) continue;
    OwnedFd dir, held;
    const int at = ::dirfd(listing);
    if (!abandoned(at, e->d_name, lock, unlocked, before_ns, dir, held)) continue;
    // The folder goes through the descriptor it was judged by: a link put
    // at its name since then is never followed.
    const fs::path shown = parent / e->d_name;
    if (hook) hook(shown);
    remove_open_folder(at, e->d_name, dir.get(), shown, first, lock, hook);
    struct stat st {};
    if (::fstatat(at, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) ++removed;
  }
  ::closedir(listing);
  return removed;
}

}  // namespace quarn
