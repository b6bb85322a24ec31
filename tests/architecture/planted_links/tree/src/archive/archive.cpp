/*
 * Opens a path, wrapped by quoted(), read-only with libzip and reports whether that worked.
 */
#include <zip.h>

#include <string>

std::string quoted(const std::string& s);

bool archive_opens(const std::string& path) {
  int error = 0;
  zip_t* archive = zip_open(quoted(path).c_str(), ZIP_RDONLY, &error);
  if (archive) zip_discard(archive);
  return archive != nullptr;
}
