/*
 * Fills buffers with random bytes from the kernel and builds version 4 UUIDs from them, plain or
 * with dashes. secure_random fills the whole buffer or aborts the process, so callers have no
 * failure to handle.
 */
#include "platform/random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

#include "util/hash.hpp"

namespace quarn {

void secure_random(void* out, std::size_t n) {
  auto* p = static_cast<unsigned char*>(out);
  while (n > 0) {
    ssize_t got = getrandom(p, n, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::abort();  // no entropy source at all: nothing sound to fall back to
    }
    p += got;
    n -= static_cast<std::size_t>(got);
  }
}

std::string uuid_v4_simple() {
  unsigned char b[16];
  secure_random(b, sizeof b);
  // Sets the version to 4 and the variant bits to 10: 0xab becomes 0x4b here, and 0xff becomes
  // 0xbf below.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  return hex_encode(std::string_view(reinterpret_cast<const char*>(b), sizeof b));
}

std::string uuid_v4() {
  std::string h = uuid_v4_simple();
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) +
         "-" + h.substr(20);
}

}  // namespace quarn
