#pragma once
// The bytes of a PNG as far as the skin and cape checks read them (the
// signature, an IHDR chunk with the size), then `tail`: no decoder ever
// sees these.

#include <cstdint>
#include <string>
#include <string_view>

namespace quarn::testing {

inline std::string png_header(std::uint32_t width, std::uint32_t height,
                              std::string_view tail = "crc!pixels") {
  std::string out("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (std::uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
  out += std::string("\x08\x06\0\0\0", 5);
  out += tail;
  return out;
}

}  // namespace quarn::testing
