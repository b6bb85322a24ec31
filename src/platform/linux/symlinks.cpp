/*
 * Creates and reads symbolic links, returning filesystem errors as failed results; reading gives
 * the stored target without resolving it further.
 */
#include "platform/symlinks.hpp"

namespace quarn {

namespace fs = std::filesystem;

Status make_symlink(const fs::path& target, const fs::path& link) {
  std::error_code ec;
  fs::create_symlink(target, link, ec);
  if (ec) return fail(Error(ec));
  return ok();
}

Result<fs::path> read_link(const fs::path& path) {
  std::error_code ec;
  fs::path target = fs::read_symlink(path, ec);
  if (ec) return fail(Error(ec));
  return target;
}

}  // namespace quarn
