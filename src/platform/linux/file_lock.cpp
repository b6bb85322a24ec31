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

// A descriptor that closes itself.
struct ClosingFd {
  int fd = -1;
  ClosingFd() = default;
  explicit ClosingFd(int f) : fd(f) {}
  ClosingFd(const ClosingFd&) = delete;
  ClosingFd& operator=(const ClosingFd&) = delete;
  ~ClosingFd() {
    if (fd >= 0) ::close(fd);
  }
};

// Whether the folder `name` in `parent` was abandoned before `before_ns`; its
// lock, when it has one, stays taken in `lock` while the caller removes it,
// so no new holder can take it meanwhile.
bool abandoned(int parent, const char* name, const std::string& lock_name, Unlocked unlocked,
               std::int64_t before_ns, ClosingFd& lock) {
  ClosingFd dir{::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  struct stat folder {};
  if (dir.fd < 0 || ::fstat(dir.fd, &folder) != 0 || folder.st_uid != ::geteuid()) return false;
  lock.fd = lock_at(dir.fd, lock_name.c_str(), LockFile::Existing);
  struct stat st {};
  if (lock.fd >= 0) {
    // A holder that finished removed the file before it let go: a lock
    // taken then is on a file nobody can find any more.
    return same_file_at(dir.fd, lock_name.c_str(), lock.fd) && ::fstat(lock.fd, &st) == 0 &&
           stat_modified_ns(st) < before_ns;
  }
  if (errno != ENOENT || unlocked == Unlocked::Stays) return false;
  return stat_modified_ns(folder) < before_ns;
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
  std::error_code ec;
  if (!first.empty()) fs::remove(folder / fs::path(std::string(first)), ec);
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!last.empty() && it->path().filename() == last) continue;
    std::error_code gone;
    fs::remove_all(it->path(), gone);
  }
  if (!last.empty()) fs::remove(folder / fs::path(std::string(last)), ec);
  fs::remove(folder, ec);  // only once empty
}

std::size_t remove_abandoned_folders(const fs::path& parent,
                                     const std::function<bool(std::string_view name)>& pick,
                                     std::string_view lock_name, Unlocked unlocked,
                                     std::chrono::system_clock::time_point before,
                                     std::string_view first) {
  DIR* listing = ::opendir(parent.c_str());
  if (!listing) return 0;
  const std::string lock(lock_name);
  const std::int64_t before_ns = lock_ns_of(before);
  std::size_t removed = 0;
  while (const dirent* e = ::readdir(listing)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == ".." || !pick(name)) continue;
    ClosingFd held;
    if (!abandoned(::dirfd(listing), e->d_name, lock, unlocked, before_ns, held)) continue;
    remove_folder_in_order(parent / e->d_name, first, lock);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(parent / e->d_name, ec))) ++removed;
  }
  ::closedir(listing);
  return removed;
}

}  // namespace quarn
