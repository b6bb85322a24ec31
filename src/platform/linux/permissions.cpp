/*
 * Sets or adds permission bits on a path through one shared helper.
 */
#include "platform/permissions.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

Status change_permissions(const fs::path& path, std::uint32_t bits, fs::perm_options how) {
  std::error_code ec;
  // The mask drops file-type bits such as st_mode carries: 0100755 becomes 0755.
  fs::permissions(path, static_cast<fs::perms>(bits & 07777), how, ec);
  if (ec) return fail(Error(ec));
  return ok();
}

}  // namespace

Status set_permissions(const fs::path& path, std::uint32_t bits) {
  return change_permissions(path, bits, fs::perm_options::replace);
}

Status add_permissions(const fs::path& path, std::uint32_t bits) {
  return change_permissions(path, bits, fs::perm_options::add);
}

}  // namespace quarn
