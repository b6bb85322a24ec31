/*
 * Translates the mode, size, time and identity of a stat result; kinds other than file, folder and
 * link keep FileInfo's default.
 */
#pragma once
// A stat record as the platform layer's FileInfo.

#include <sys/stat.h>

#include "platform/fs.hpp"

namespace quarn::linux_fs {

inline FileInfo info_of(const struct stat& st) {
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
  // Drops the file type bits but keeps setuid, setgid and sticky: 0100644 becomes 0644.
  info.permissions = static_cast<std::uint32_t>(st.st_mode & 07777);
  info.device = static_cast<std::uint64_t>(st.st_dev);
  info.inode = static_cast<std::uint64_t>(st.st_ino);
  return info;
}

}  // namespace quarn::linux_fs
