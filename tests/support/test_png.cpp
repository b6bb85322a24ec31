/*
 * Assembles PNG files byte by byte: rgba_png() asks a callback for each pixel, wraps the rows in a
 * zlib stream and writes the header, data and end chunks. The other two public functions only
 * supply a callback.
 */
#include "support/test_png.hpp"

#include <algorithm>
#include <array>

#include "support/byte_fields.hpp"

namespace quarn::testing {

namespace {

std::uint32_t crc32_of(const std::string& bytes) {
  // The table is computed on the first call and shared by later ones.
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// The length counts the data alone, while the checksum covers the type as well.
void chunk(std::string& out, const char* type, const std::string& data) {
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  std::string typed = std::string(type, 4) + data;
  out += typed;
  put_be32(out, crc32_of(typed));
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::string zlib_stored(const std::string& raw) {
  std::string out("\x78\x01", 2);
  std::size_t at = 0;
  // The body runs at least once, so empty input still gets its final block. A block's length has
  // 16 bits and is followed by its complement: a 64 × 64 picture has 64 × 257 = 16448 bytes, so
  // 0x4040 and then 0xBFBF.
  do {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    const bool last = at + n == raw.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<char>(n & 0xFF));
    out.push_back(static_cast<char>(n >> 8));
    out.push_back(static_cast<char>(~n & 0xFF));
    out.push_back(static_cast<char>((~n >> 8) & 0xFF));
    out.append(raw, at, n);
    at += n;
  } while (at < raw.size());
  // The Adler-32 checksum covers the uncompressed bytes; the modulus keeps both halves within 16
  // bits.
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  put_be32(out, (b << 16) | a);
  return out;
}

}  // namespace

std::string rgba_png(std::uint32_t width, std::uint32_t height,
                     const std::function<std::uint32_t(std::uint32_t, std::uint32_t)>& rgba) {
  std::string raw;
  raw.reserve(static_cast<std::size_t>(height) * (1 + 4 * width));
  for (std::uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    // Big-endian order puts 0xRRGGBBAA down as red, green, blue, alpha, as the file wants it.
    for (std::uint32_t x = 0; x < width; ++x) put_be32(raw, rgba(x, y));
  }
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  put_be32(header, width);
  put_be32(header, height);
  // Eight bits a channel and colour type 6, which is RGBA, then zeros for compression, filter and
  // interlace.
  header += std::string("\x08\x06\0\0\0", 5);
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", zlib_stored(raw));
  chunk(out, "IEND", "");
  return out;
}

std::string solid_png(std::uint32_t width, std::uint32_t height, std::uint32_t rgba) {
  return rgba_png(width, height, [rgba](std::uint32_t, std::uint32_t) { return rgba; });
}

std::string skin_png(std::uint32_t body, std::uint32_t head) {
  // The head is the 32 × 16 area at the top left.
  return rgba_png(64, 64,
                  [=](std::uint32_t x, std::uint32_t y) { return y < 16 && x < 32 ? head : body; });
}

}  // namespace quarn::testing
