/*
 * Copies a folder tree into a target that may already exist, merging folders and replacing files.
 * copy_dir_all creates the target and notes its identity, copy_tree walks the source recursively,
 * and copy_one_file takes the entries that aren't folders. The first error ends the copy, and what
 * was copied by then stays.
 */
#include "util/copy_dir.hpp"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quarn {

namespace fs = std::filesystem;

namespace {

// Device and inode name a folder whatever path leads to it. With them copy_tree knows the target
// when it lies inside the source; copying /a into /a/b would otherwise descend into its own
// output.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FileId&) const = default;
};

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

Status copy_bytes(int in, int out, off_t size) {
  off_t left = size;
  while (left > 0) {
    // With a null offset sendfile reads from the file position of `in` and advances it, so each
    // round goes on where the last one stopped. One call asks for at most 1 GiB.
    ssize_t n =
        ::sendfile(out, in, nullptr, static_cast<std::size_t>(std::min<off_t>(left, 1 << 30)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(Error::from_errno(errno));
    }
    if (n == 0) break;  // the file shrank while we copied it
    left -= n;
  }
  return ok();
}

// Copies one non-folder entry. The source is opened without blocking, so a
// FIFO put in its place since the look is noticed instead of waited on.
Status copy_one_file(const fs::path& from, const fs::path& to) {
  struct stat st {};
  // stat follows links: a link to a file is copied as that file's content, while a link to a
  // folder fails with EISDIR and a dangling one with ENOENT. Sockets, FIFOs and devices are passed
  // over as a success.
  if (::stat(from.c_str(), &st) != 0) return fail(Error::from_errno(errno));
  if (S_ISDIR(st.st_mode)) return fail(Error::from_errno(EISDIR));
  if (!S_ISREG(st.st_mode)) return ok();
  Fd in(::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (in.get() < 0) return fail(Error::from_errno(errno));
  if (::fstat(in.get(), &st) != 0) return fail(Error::from_errno(errno));
  if (!S_ISREG(st.st_mode)) return ok();  // swapped since the look above

  // Replace, never write through: a link at the target's name is removed,
  // not followed.
  struct stat old {};
  if (::lstat(to.c_str(), &old) == 0 && !S_ISDIR(old.st_mode) && ::unlink(to.c_str()) != 0)
    return fail(Error::from_errno(errno));
  // The umask can take bits from the mode given here, so fchmod sets them again after the copy.
  Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777));
  if (out.get() < 0) return fail(Error::from_errno(errno));
  if (auto copied = copy_bytes(in.get(), out.get(), st.st_size); !copied) return copied;
  ::fchmod(out.get(), st.st_mode & 07777);
  // Closed by hand because close can report a late write error, which the destructor would drop;
  // release() keeps the destructor from closing it again.
  if (::close(out.release()) != 0) return fail(Error::from_errno(errno));
  return ok();
}

Status copy_tree(const fs::path& source, const fs::path& target, const FileId& top_target,
                 const CopySkip& skip) {
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return fail(Error(ec));
  fs::directory_iterator it(source, ec);
  if (ec) return fail(Error(ec));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return fail(Error(ec));
    const fs::path& from = it->path();
    if (skip && skip(from)) continue;
    const fs::path to = target / from.filename();
    struct stat st {};
    // lstat doesn't follow links, so the walk never descends through a link to a folder.
    if (::lstat(from.c_str(), &st) != 0) return fail(Error::from_errno(errno));
    if (S_ISDIR(st.st_mode)) {
      if (FileId{st.st_dev, st.st_ino} == top_target) continue;
      if (auto r = copy_tree(from, to, top_target, skip); !r) return r;
    } else if (auto r = copy_one_file(from, to); !r) {
      return r;
    }
  }
  // A failed increment turns the iterator into the end one, which leaves the loop before the check
  // inside it; the error is caught here.
  if (ec) return fail(Error(ec));
  return ok();
}

}  // namespace

Status copy_dir_all(const fs::path& source, const fs::path& target, const CopySkip& skip) {
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return fail(Error(ec));
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) return fail(Error::from_errno(errno));
  return copy_tree(source, target, FileId{st.st_dev, st.st_ino}, skip);
}

}  // namespace quarn
