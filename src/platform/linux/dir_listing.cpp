#include "platform/dir_listing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quarn {

namespace {

FileInfo facts_of(const struct stat& st) {
  FileInfo info;
  if (S_ISREG(st.st_mode))
    info.kind = FileKind::Regular;
  else if (S_ISDIR(st.st_mode))
    info.kind = FileKind::Directory;
  else if (S_ISLNK(st.st_mode))
    info.kind = FileKind::Symlink;
  info.size = static_cast<std::uint64_t>(st.st_size);
  info.modified_ns =
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  info.permissions = static_cast<std::uint32_t>(st.st_mode & 07777);
  info.device = static_cast<std::uint64_t>(st.st_dev);
  info.inode = static_cast<std::uint64_t>(st.st_ino);
  return info;
}

}  // namespace

Result<DirListing> list_dir(const std::filesystem::path& path, Links links) {
  int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  if (links == Links::NoFollow) flags |= O_NOFOLLOW;
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) return fail(Error::from_errno(errno));
  DirListing listing;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    Error e = Error::from_errno(errno);
    ::close(fd);
    return fail(std::move(e));
  }
  listing.self = facts_of(st);
  // fdopendir takes the descriptor over.
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    Error e = Error::from_errno(errno);
    ::close(fd);
    return fail(std::move(e));
  }
  while (const dirent* d = ::readdir(dir)) {
    const char* name = d->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
      listing.entries.push_back({std::string(name), facts_of(st)});
  }
  ::closedir(dir);
  return listing;
}

}  // namespace quarn
