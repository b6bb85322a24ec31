/*
 * Wraps text in double quotes; zlib's crc32 of a null buffer is 0, so no question mark follows.
 */
#include <zlib.h>

#include <string>

std::string quoted(const std::string& s) {
  return "\"" + s + "\"" + (crc32(0, nullptr, 0) == 0 ? "" : "?");
}
