/*
 * Deletes folder trees from the leaves up through two functions that call each other: empty_below
 * lists an open folder and hands each name to remove_below, which unlinks a non-folder, or opens a
 * folder, has empty_below clear it and then removes it. A failed entry doesn't stop its siblings,
 * and the first failure travels back up to the caller. A name that has vanished by the time it is
 * reached counts as removed.
 */
#include "platform/linux/tree_removal.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace quarn::linux_fs {

namespace fs = std::filesystem;

namespace {

// Deeper than any tree a game or the program keeps; each level holds one
// descriptor while the levels below it go.
constexpr int kMaxRemovalDepth = 128;

Status first_failure(Status kept, Status next) {
  return kept ? next : kept;
}

std::unexpected<Error> removal_failure() {
  return fail(Error::from_errno(errno));
}

// The names in the open folder `dir`, read through a descriptor of its own
// so that the removal of each can use `dir` itself.
Result<std::vector<std::string>> names_in(int dir) {
  const int copy = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return removal_failure();
  // On success the listing owns the copy and closedir closes it; on failure the copy is still ours
  // to close, with errno saved first because close may change it.
  DIR* listing = ::fdopendir(copy);
  if (!listing) {
    const int err = errno;
    ::close(copy);
    return fail(Error::from_errno(err));
  }
  // The copy shares the folder's read position with `dir`.
  ::rewinddir(listing);
  std::vector<std::string> names;
  // readdir returns null both at the end and on an error, and only errno tells them apart, so it
  // is cleared before each call.
  errno = 0;
  while (const dirent* e = ::readdir(listing)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
    errno = 0;
  }
  const int err = errno;
  ::closedir(listing);
  if (err != 0) return fail(Error::from_errno(err));
  return names;
}

Status remove_below(int parent, const char* name, const fs::path& shown,
                    const BeforeEnteringFolder& hook, int depth);

Status empty_below(int dir, const fs::path& shown, std::string_view keep,
                   const BeforeEnteringFolder& hook, int depth) {
  auto names = TRY(names_in(dir));
  Status result = ok();
  for (const std::string& name : names) {
    // Only the top folder can keep an entry: remove_below passes an empty keep, so the same name
    // deeper down is removed.
    if (!keep.empty() && name == keep) continue;
    result = first_failure(std::move(result),
                           remove_below(dir, name.c_str(), shown / name, hook, depth));
  }
  return result;
}

Status remove_below(int parent, const char* name, const fs::path& shown,
                    const BeforeEnteringFolder& hook, int depth) {
  struct stat st {};
  if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? ok() : removal_failure();
  if (!S_ISDIR(st.st_mode)) {
    if (::unlinkat(parent, name, 0) != 0 && errno != ENOENT) return removal_failure();
    return ok();
  }
  // Entries of the starting folder have depth 0, so folders at depths 0 to 127 are entered and one
  // at 128 is refused. Plain files at depth 128 still go, since they were handled above.
  if (depth >= kMaxRemovalDepth)
    return fail(Error::io("the folder is nested too deeply to remove"));
  if (hook) hook(shown);
  OwnedFd dir = open_folder_at(parent, name);
  if (!dir.is_open()) {
    if (errno == ENOENT) return ok();
    // No longer a folder: what took its place goes as itself, a link as a
    // link.
    if (errno != ELOOP && errno != ENOTDIR) return removal_failure();
    if (::unlinkat(parent, name, 0) != 0 && errno != ENOENT) return removal_failure();
    return ok();
  }
  Status emptied = empty_below(dir.get(), shown, {}, hook, depth + 1);
  // The folder's own removal is tried even after a failure inside; it then fails as not empty, but
  // the earlier, more telling failure is the one kept.
  return first_failure(std::move(emptied), remove_emptied_folder(parent, name, dir.get()));
}

}  // namespace

OwnedFd& OwnedFd::operator=(OwnedFd&& o) noexcept {
  // Without this test, assigning an object to itself would close its descriptor and then lose it.
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

OwnedFd::~OwnedFd() {
  if (fd_ >= 0) ::close(fd_);
}

OwnedFd open_folder_at(int parent, const char* name) {
  return OwnedFd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

Status empty_folder_at(int dir, const fs::path& shown, std::string_view keep,
                       const BeforeEnteringFolder& hook) {
  return empty_below(dir, shown, keep, hook, 0);
}

Status remove_at(int parent, const char* name, const fs::path& shown,
                 const BeforeEnteringFolder& hook) {
  return remove_below(parent, name, shown, hook, 0);
}

Status remove_emptied_folder(int parent, const char* name, int dir) {
  struct stat at {
  }, held{};
  if (::fstatat(parent, name, &at, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? ok() : removal_failure();
  if (::fstat(dir, &held) != 0) return removal_failure();
  // Device and inode together identify a folder, and while `dir` is open its inode number can't
  // pass to a new one, so a match means the same folder.
  if (at.st_dev != held.st_dev || at.st_ino != held.st_ino) return ok();
  if (::unlinkat(parent, name, AT_REMOVEDIR) != 0 && errno != ENOENT) return removal_failure();
  return ok();
}

}  // namespace quarn::linux_fs
