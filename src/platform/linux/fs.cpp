/*
 * Wraps POSIX descriptors in an owning handle and builds checked opening, bounded reading, folder
 * listing and replace-by-rename writing on top. Paths become handles through open_fd, or one name
 * at a time through open_below_fd when links must not be followed; the regular-file openers then
 * check the kind on the open descriptor. Whole-file reads go through such a checked handle. Errors
 * are taken from errno, so no other call that may change it can come between a failure and its
 * report.
 */
#include "platform/fs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/linux/stat_info.hpp"
#include "platform/temporaries.hpp"
#include "util/hash.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

Error last_error() {
  return Error::from_errno(errno);
}

Result<FileHandle> open_fd(const fs::path& path, int flags, mode_t mode = 0) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  if (fd < 0) return fail(last_error());
  return FileHandle::adopt(fd);
}

Error not_regular() {
  return Error::io("not a regular file");
}

Status check_regular(const FileHandle& file) {
  auto st = TRY(file.info());
  if (!st.is_regular()) return fail(not_regular());
  return ok();
}

// Opens each name of `relative` in turn from the folder `root` with
// O_NOFOLLOW, so no link below it is followed however the folders change
// meanwhile. The last name is opened as a folder when `folder`, else without
// blocking; no name at all opens `root` itself anew (a description of its
// own, so a listing of it starts at its beginning).
Result<FileHandle> open_below_fd(int root, const fs::path& relative, bool folder) {
  std::vector<std::string> names;
  for (const fs::path& part : relative) {
    const std::string& name = part.native();
    // Empty parts come from a trailing slash: "a/./b/" yields just "a" and "b".
    if (name.empty() || name == ".") continue;
    // ".." would climb out of `root`, and openat ignores its folder for an absolute path, so both
    // are refused before anything is opened.
    if (name == ".." || part.has_root_directory())
      return fail(Error::io("not a plain path below its folder"));
    names.push_back(name);
  }
  if (names.empty()) {
    int fd = ::openat(root, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fail(last_error());
    return FileHandle::adopt(fd);
  }
  int dir = root;
  FileHandle held;  // the folder reached so far, once below `root`
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool last = i + 1 == names.size();
    int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC;
    // Each name but the last must be a folder. O_NONBLOCK keeps the open from hanging on a FIFO
    // that has no writer; the callers reject such a file afterwards.
    flags |= last && !folder ? O_NONBLOCK : O_DIRECTORY;
    int fd = ::openat(dir, names[i].c_str(), flags);
    if (fd < 0) {
      // A link shows as ELOOP, or as ENOTDIR when a folder was asked for.
      const int err = errno;
      // fstatat may overwrite errno, so the open's own error is kept in `err`. The second look
      // only picks the message: a link as the last name of a wanted file reads as "not a regular
      // file", a link anywhere else as a folder that is a link.
      struct stat st {};
      const bool link = (err == ELOOP || err == ENOTDIR) &&
                        ::fstatat(dir, names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISLNK(st.st_mode);
      if (link && last && !folder) return fail(not_regular());
      if (link) return fail(Error::io("a folder on the way is a link"));
      return fail(Error::from_errno(err));
    }
    // Assigning closes the folder held before, which openat no longer needs; `root` itself is
    // never put in `held`, so the caller's descriptor stays open.
    held = FileHandle::adopt(fd);
    dir = held.native();
  }
  return held;
}

Result<FileHandle> open_below(const fs::path& root, const fs::path& relative, bool folder) {
  auto dir = TRY(open_fd(root, O_RDONLY | O_DIRECTORY));
  return open_below_fd(dir.native(), relative, folder);
}

// The folder entry of a rename survives a crash only once the folder itself
// is flushed.
Status sync_dir(const fs::path& dir) {
  auto handle = open_fd(dir.empty() ? fs::path(".") : dir, O_RDONLY | O_DIRECTORY);
  if (!handle) return fail(handle.error());
  return handle->sync();
}

}  // namespace

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

FileHandle& FileHandle::operator=(FileHandle&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

Result<std::size_t> FileHandle::read(char* data, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(fd_, data, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return fail(last_error());
  }
}

Result<std::size_t> FileHandle::read_at(std::uint64_t offset, char* data, std::size_t size) const {
  // Larger offsets would turn negative as off_t; no file reaches that far, so the answer is the
  // same as at the end of a file.
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) return std::size_t{0};
  for (;;) {
    ssize_t n = ::pread(fd_, data, size, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return fail(last_error());
  }
}

Status FileHandle::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(last_error());
    }
    // write may take just part of the bytes: after 4 of 10 the loop goes on with the remaining 6.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return ok();
}

Status FileHandle::seek(std::uint64_t offset) {
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return fail(last_error());
  return ok();
}

Result<FileInfo> FileHandle::info() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return fail(last_error());
  return linux_fs::info_of(st);
}

Status FileHandle::sync() {
  if (::fsync(fd_) != 0) return fail(last_error());
  return ok();
}

Status FileHandle::close() {
  // Forgotten before closing, so the destructor cannot close the number again, even when close
  // fails, and a second call does nothing.
  int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) return fail(last_error());
  return ok();
}

Result<FileHandle> open_for_read(const fs::path& path, ReadOptions options) {
  int flags = O_RDONLY;
  if (options.no_block) flags |= O_NONBLOCK;
  if (options.links == Links::NoFollow) flags |= O_NOFOLLOW;
  auto handle = open_fd(path, flags);
  if (!handle && errno == ELOOP && options.links == Links::NoFollow)
    return fail(Error::io("not a regular file"));
  return handle;
}

Result<FileHandle> open_regular(const fs::path& path, Links links) {
  // Not blocking matters because the kind is known only after the open. Checking the descriptor,
  // not the path, means the file checked is the file read.
  auto file = TRY(open_for_read(path, {.no_block = true, .links = links}));
  TRY(check_regular(file));
  return file;
}

Result<FileHandle> open_regular_below(const fs::path& root, const fs::path& relative) {
  auto file = TRY(open_below(root, relative, false));
  TRY(check_regular(file));
  return file;
}

Result<FileHandle> open_folder(const fs::path& path) {
  return open_fd(path, O_RDONLY | O_DIRECTORY);
}

Result<FileHandle> open_regular_below(const FileHandle& root, const fs::path& relative) {
  auto file = TRY(open_below_fd(root.native(), relative, false));
  TRY(check_regular(file));
  return file;
}

Result<FileHandle> open_folder_below(const FileHandle& root, const fs::path& relative) {
  return open_below_fd(root.native(), relative, true);
}

Result<std::vector<DirEntry>> list_dir_below(const fs::path& root, const fs::path& relative) {
  auto folder = TRY(open_below(root, relative, true));
  // fdopendir takes the descriptor over.
  int fd = ::fcntl(folder.native(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return fail(last_error());
  // closedir will close `fd`, while `folder` closes its own descriptor; the duplicate keeps the
  // two from closing one number twice.
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    Error e = last_error();
    ::close(fd);
    return fail(std::move(e));
  }
  std::vector<DirEntry> out;
  // readdir returns null both at the end and on failure, and only errno tells them apart, so it is
  // cleared before each call. fstatat in the loop may have set it.
  errno = 0;
  while (const dirent* d = ::readdir(dir)) {
    const std::string_view name = d->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // An entry removed since readdir saw it is simply gone.
    if (::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
      out.push_back({std::string(name), linux_fs::info_of(st)});
    errno = 0;
  }
  const int err = errno;
  ::closedir(dir);
  if (err != 0) return fail(Error::from_errno(err));
  return out;
}

Result<FileHandle> create_new_file(const fs::path& path) {
  // O_EXCL makes an existing name fail with EEXIST, so a handle proves this call created the file.
  return open_fd(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
}

Result<FileHandle> create_or_truncate(const fs::path& path, std::uint32_t permissions) {
  // `permissions` apply only to a file created here, less the umask; an existing one keeps its
  // mode and loses its content.
  return open_fd(path, O_WRONLY | O_CREAT | O_TRUNC, static_cast<mode_t>(permissions));
}

Result<FileInfo> file_info(const fs::path& path, Links links) {
  struct stat st {};
  int rc = links == Links::Follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (rc != 0) return fail(last_error());
  return linux_fs::info_of(st);
}

// Answers line up with `paths` by index; a path that stat fails on keeps an empty slot, so one
// failure does not end the batch.
std::vector<std::optional<std::uint64_t>> file_sizes(std::span<const std::string_view> paths) {
  std::vector<std::optional<std::uint64_t>> sizes(paths.size());
  std::string name;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    name.assign(paths[i]);  // the call needs the terminating NUL
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0) sizes[i] = static_cast<std::uint64_t>(st.st_size);
  }
  return sizes;
}

Result<bool> make_new_dir(const fs::path& path) {
  if (::mkdir(path.c_str(), 0755) == 0) return true;
  // False says only that the name is taken, be it by a folder or something else.
  if (errno == EEXIST) return false;
  return fail(last_error());
}

Status write_atomic(const fs::path& target, std::string_view bytes, Durability durability) {
  const fs::path dir = target.parent_path();
  // The folders this call makes: a record's entry is only as durable as the
  // entries of the folders above it.
  std::vector<fs::path> made;
  if (!dir.empty()) {
    std::error_code ec;
    // Collected deepest first, before create_directories hides which were missing. For "a/b/c/f"
    // with just "a" there, `made` holds "a/b/c" and "a/b".
    for (fs::path p = dir; p.has_relative_path() && !fs::exists(fs::symlink_status(p, ec));
         p = p.parent_path())
      made.push_back(p);
    fs::create_directories(dir, ec);
    if (ec) return fail(Error(ec));
  }
  // A fresh name each try: two writers of one target never share a file.
  LiveTemporary live(target);
  FileHandle file;
  for (int tries = 0; !file.is_open(); ++tries) {
    if (tries > 0) live.renew();
    int fd = ::open(live.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // Only a taken name is worth another try. `tries` runs from 0 to 17, so the 18th collision
    // gives up.
    if (fd < 0 && (errno != EEXIST || tries > 16)) return fail(last_error());
    if (fd >= 0) file = FileHandle::adopt(fd);
  }
  const fs::path& tmp = live.path();

  Status written = file.write_all(bytes);
  // A record's data is flushed before the rename, so after a crash the target's name cannot lead
  // to content that never reached the disk. The first error is the one kept; the file is closed
  // either way.
  if (written && durability == Durability::Record) written = file.sync();
  if (Status closed = file.close(); !closed && written) written = closed;
  if (written && ::rename(tmp.c_str(), target.c_str()) != 0) written = fail(last_error());
  if (!written) {
    ::unlink(tmp.c_str());
    return written;
  }
  if (durability == Durability::Cache) return ok();
  TRY(sync_dir(dir));
  // The flush above covers the file's entry; each new folder's entry lies in its parent. With
  // "a/b/c" and "a/b" made, that flushes "a/b" and then "a".
  for (const fs::path& p : made) TRY(sync_dir(p.parent_path()));
  return ok();
}

Status write_cache_file(const fs::path& target, std::string_view bytes) {
  // Comparing costs one read; rewriting costs a new inode and the page cache.
  if (auto old = file_info(target); old && old->is_regular() && old->size == bytes.size())
    if (auto held = read_file(target, bytes.size()); held && *held == bytes) return ok();
  return write_atomic(target, bytes, Durability::Cache);
}

Result<std::string> read_up_to(FileHandle& file, std::uint64_t limit) {
  std::string out;
  char buf[65536];
  while (out.size() < limit) {
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buf, limit - out.size()));
    auto n = TRY(file.read(buf, want));
    if (n == 0) break;
    out.append(buf, n);
  }
  return out;
}

Result<std::string> read_file(const fs::path& path, std::uint64_t max_bytes) {
  auto file = TRY(open_regular(path));
  auto too_large = [&] {
    return fail(Error::io("file is larger than " + std::to_string(max_bytes) + " bytes"));
  };
  if (auto st = file.info(); st && st->size > max_bytes) return too_large();
  // One byte past the cap tells a file that grew beyond it from one that
  // ends there.
  auto bytes = TRY(read_up_to(file, max_bytes == UINT64_MAX ? max_bytes : max_bytes + 1));
  if (bytes.size() > max_bytes) return too_large();
  return bytes;
}

Result<std::string> sha1_file(const fs::path& path) {
  auto file = open_regular(path);
  if (!file) return fail(file.error());
  Sha1 digest;
  std::vector<char> buf(262144);
  for (;;) {
    auto n = file->read(buf.data(), buf.size());
    if (!n) return fail(n.error());
    if (*n == 0) return digest.hex();
    digest.update(std::string_view(buf.data(), *n));
  }
}

}  // namespace quarn
