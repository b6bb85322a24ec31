/*
 * Lists a folder's entries together with what each one is, without following links among them. The
 * public functions differ in how they open the folder and in whether a fault midway fails the
 * listing or just shortens it; all end in list_open_folder, which owns the descriptor from then on
 * and closes it on every path.
 */
#include "platform/dir_listing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/stat_info.hpp"

namespace quarn {

namespace {

// The folder open at `fd`, which the listing takes over. `whole`: a fault
// fails the listing instead of shortening it.
Result<DirListing> list_open_folder(int fd, bool whole) {
  DirListing listing;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    Error e = Error::from_errno(errno);
    ::close(fd);
    return fail(std::move(e));
  }
  listing.self = linux_fs::info_of(st);
  // fdopendir takes the descriptor over.
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    Error e = Error::from_errno(errno);
    ::close(fd);
    return fail(std::move(e));
  }
  int err = 0;
  for (;;) {
    // readdir returns null both at the end and on a fault; only an errno cleared beforehand tells
    // which.
    errno = 0;
    const dirent* d = ::readdir(dir);
    if (!d) {
      err = whole ? errno : 0;
      break;
    }
    const char* name = d->d_name;
    // Skips just "." and ".."; names such as ".git" or "..x" are kept.
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    // An entry deleted since readdir named it fails here: it is left out, or fails a whole
    // listing.
    if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
      listing.entries.push_back({std::string(name), linux_fs::info_of(st)});
    else if (whole) {
      err = errno;
      break;
    }
  }
  ::closedir(dir);
  // `err` was saved earlier because closedir may change errno.
  if (err != 0) return fail(Error::from_errno(err));
  return listing;
}

// `whole`: a fault fails the listing instead of shortening it.
Result<DirListing> list_folder(const std::filesystem::path& path, Links links, bool whole) {
  int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  if (links == Links::NoFollow) flags |= O_NOFOLLOW;
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) return fail(Error::from_errno(errno));
  return list_open_folder(fd, whole);
}

}  // namespace

Result<DirListing> list_dir_below(const FileHandle& root, const std::filesystem::path& relative) {
  auto folder = TRY(open_folder_below(root, relative));
  // release gives the descriptor up, so that it isn't closed twice.
  return list_open_folder(folder.release(), false);
}

Result<DirListing> list_dir(const std::filesystem::path& path, Links links) {
  return list_folder(path, links, false);
}

Result<DirListing> list_dir_whole(const std::filesystem::path& path, Links links) {
  return list_folder(path, links, true);
}

}  // namespace quarn
