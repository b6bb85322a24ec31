#include "platform/folders.hpp"

#include <unistd.h>

#include <cerrno>

namespace quarn {

namespace fs = std::filesystem;

Status make_dirs(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return fail(Error(ec));
  return ok();
}

Status remove_tree(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  if (ec) return fail(Error(ec));
  return ok();
}

Result<bool> remove_entry(const fs::path& path) {
  std::error_code ec;
  const bool removed = fs::remove(path, ec);
  if (ec) return fail(Error(ec));
  return removed;
}

Status remove_empty_dir(const fs::path& path) {
  if (::rmdir(path.c_str()) != 0) return fail(Error::from_errno(errno));
  return ok();
}

}  // namespace quarn
