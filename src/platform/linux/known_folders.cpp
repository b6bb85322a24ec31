/*
 * Finds the per-user folders from the environment, falling back to the account database for the
 * home folder. The data and config lookups need the home folder only when their own variable gives
 * no absolute path.
 */
#include "platform/known_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace quarn {

Result<std::filesystem::path> home_dir() {
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home);
  // The entry is the C library's own static storage, so its folder is copied into a path at once.
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir)
    return std::filesystem::path(pw->pw_dir);
  return fail(Error::shell("unknown path: the home folder cannot be found"));
}

Result<std::filesystem::path> user_data_dir() {
  // Only an absolute XDG_DATA_HOME counts; a relative one is to be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
    return std::filesystem::path(xdg);
  auto home = TRY(home_dir());
  return home / ".local" / "share";
}

Result<std::filesystem::path> user_config_dir() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
    return std::filesystem::path(xdg);
  auto home = TRY(home_dir());
  return home / ".config";
}

Result<std::filesystem::path> app_data_dir() {
  auto base = TRY(user_data_dir());
  return base / kAppIdentifier;
}

}  // namespace quarn
