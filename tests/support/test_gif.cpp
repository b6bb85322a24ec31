/*
 * Builds a GIF in memory: header and palette, a loop marker, then for each frame its delay,
 * position and pixels as LZW codes. Since the codes stay one byte wide, they can be appended
 * without packing bits.
 */
#include "support/test_gif.hpp"

#include <algorithm>

#include "support/byte_fields.hpp"

namespace quarn::testing {

namespace {

constexpr std::uint8_t kCodeSize = 7;  // 128 colours: codes of 8 bits
constexpr std::uint8_t kClear = 128, kEnd = 129;
// The first literal after a clear adds no table entry, so 126 literals fill codes 130 to 254. The
// table never reaches 256, where codes would grow to 9 bits.
constexpr int kLiteralsPerClear = 126;

}  // namespace

std::string gif_animation(std::uint16_t width, std::uint16_t height, int frames,
                          std::uint16_t delay,
                          const std::function<std::uint8_t(int, int, int)>& paint) {
  std::string out = "GIF89a";
  put_le16(out, width);
  put_le16(out, height);
  // The explicit length keeps the zero bytes, at which a plain C string would end.
  out += std::string("\xF6\0\0", 3);  // a global table of 128 colours
  for (int i = 0; i < 128; ++i) {
    out.push_back(static_cast<char>((i * 37) & 0xFF));
    out.push_back(static_cast<char>((i * 91) & 0xFF));
    out.push_back(static_cast<char>((i * 53 + 64) & 0xFF));
  }
  // A loop count of zero repeats the animation forever.
  out += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\0\0\0", 19);
  for (int f = 0; f < frames; ++f) {
    out += std::string("\x21\xF9\x04\x04", 4);  // disposal 1
    put_le16(out, delay);
    out += std::string("\0\0", 2);
    out.push_back(',');
    put_le16(out, 0);
    put_le16(out, 0);
    put_le16(out, width);
    put_le16(out, height);
    out.push_back(0);
    out.push_back(static_cast<char>(kCodeSize));
    std::string codes;
    int run = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        if (run % kLiteralsPerClear == 0) codes.push_back(static_cast<char>(kClear));
        // The mask keeps a pixel below the clear and end codes.
        codes.push_back(static_cast<char>(paint(f, x, y) & 0x7F));
        ++run;
      }
    codes.push_back(static_cast<char>(kEnd));
    // A sub-block's length is one byte, so 300 codes become blocks of 255 and 45; the zero
    // afterwards ends the data.
    for (std::size_t at = 0; at < codes.size(); at += 255) {
      const std::size_t n = std::min<std::size_t>(255, codes.size() - at);
      out.push_back(static_cast<char>(n));
      out.append(codes, at, n);
    }
    out.push_back(0);
  }
  out.push_back(';');
  return out;
}

}  // namespace quarn::testing
