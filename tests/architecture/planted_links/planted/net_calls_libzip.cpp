/*
 * Tests whether libzip can open the file at a path read-only.
 */
#include <zip.h>

bool archive_reads(const char* path) {
  int error = 0;
  return zip_open(path, ZIP_RDONLY, &error) != nullptr;
}
