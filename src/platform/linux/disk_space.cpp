#include "platform/disk_space.hpp"

#include <sys/statvfs.h>

#include <cerrno>

namespace quarn {

Result<std::uint64_t> free_disk_bytes(const std::filesystem::path& path) {
  struct statvfs st {};
  // A folder not made yet goes where its nearest existing parent lies.
  std::filesystem::path at = path;
  while (::statvfs(at.c_str(), &st) != 0) {
    if (errno != ENOENT || !at.has_relative_path()) return fail(Error::from_errno(errno));
    at = at.parent_path();
  }
  return static_cast<std::uint64_t>(st.f_bavail) * static_cast<std::uint64_t>(st.f_frsize);
}

}  // namespace quarn
