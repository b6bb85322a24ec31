/*
 * Resolves paths with filesystem failures returned as errors, not thrown, and tests whether a
 * resolved path lies under one of several roots.
 */
#include "platform/real_paths.hpp"

#include "util/paths.hpp"

namespace quarn {

namespace fs = std::filesystem;

Result<fs::path> canonical_path(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = fs::canonical(path, ec);
  if (ec) return fail(Error(ec));
  return resolved;
}

Result<fs::path> absolute_path(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) return fail(Error(ec));
  return absolute;
}

Result<fs::path> working_dir() {
  std::error_code ec;
  fs::path dir = fs::current_path(ec);
  if (ec) return fail(Error(ec));
  return dir;
}

// Both sides are resolved first, so links and ".." are judged by where they lead. A path that
// can't be resolved counts as outside; relative or unresolvable roots are skipped.
bool path_within_roots(const fs::path& path, const std::vector<fs::path>& roots) {
  auto target = canonical_path(path);
  if (!target) return false;
  for (const auto& root : roots) {
    if (!root.is_absolute()) continue;
    auto canon = canonical_path(root);
    if (canon && path_starts_with(*target, *canon)) return true;
  }
  return false;
}

}  // namespace quarn
