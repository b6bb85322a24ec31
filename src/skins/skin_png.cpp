/*
 * Checks PNG images without keeping their pixels. The full check walks the chunks, inflates the
 * image data through a small buffer and counts the rows against what the header promises; the size
 * check reads only the first bytes. The two are independent, so passing the size check doesn't
 * mean that the image decodes.
 */
#include "skins/skin_png.hpp"

#include <fmt/format.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <vector>

#include "util/base64.hpp"

namespace quarn {

namespace {

// Holds no zero byte, so the string_view made from the literal covers all 8 bytes.
constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";

// The caller makes sure that four bytes follow `at`. The cast matters where char is signed: 0x89
// would otherwise widen to a negative number and set all the higher bits. 00 00 00 40 gives 64.
std::uint32_t big_endian_u32(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// One pass of the image: rows of `row_bytes` (its filter byte included).
struct Pass {
  std::uint64_t rows = 0;
  std::uint64_t row_bytes = 0;
};

// Bits per pixel of a colour type and bit depth PNG allows; 0 for others.
unsigned bits_per_pixel(unsigned colour, unsigned depth) {
  auto depth_in = [depth](std::initializer_list<unsigned> allowed) {
    for (unsigned d : allowed)
      if (d == depth) return true;
    return false;
  };
  // The factor is the number of samples in a pixel: three for RGB, two for grey with alpha, four
  // for RGBA. Type 3 holds one palette index, which is why 16 bits aren't allowed there.
  switch (colour) {
    case 0:
      return depth_in({1, 2, 4, 8, 16}) ? depth : 0;
    case 2:
      return depth_in({8, 16}) ? depth * 3 : 0;
    case 3:
      return depth_in({1, 2, 4, 8}) ? depth : 0;
    case 4:
      return depth_in({8, 16}) ? depth * 2 : 0;
    case 6:
      return depth_in({8, 16}) ? depth * 4 : 0;
    default:
      return 0;
  }
}

std::vector<Pass> image_passes(std::uint64_t width, std::uint64_t height, unsigned bpp,
                               bool interlaced) {
  // One filter byte, then the pixels rounded up to whole bytes: 64 pixels of 32 bits take 257
  // bytes, 3 pixels of 1 bit take 2.
  auto row_bytes = [bpp](std::uint64_t pixels) { return 1 + (pixels * bpp + 7) / 8; };
  if (!interlaced) return {{height, row_bytes(width)}};
  // Adam7: each pass takes every n-th pixel from an offset, across and down.
  constexpr std::array<std::array<unsigned, 4>, 7> kAdam7{{{0, 8, 0, 8},
                                                           {4, 8, 0, 8},
                                                           {0, 4, 4, 8},
                                                           {2, 4, 0, 4},
                                                           {0, 2, 2, 4},
                                                           {1, 2, 0, 2},
                                                           {0, 1, 1, 2}}};
  std::vector<Pass> passes;
  for (const auto& [x0, dx, y0, dy] : kAdam7) {
    // Rounds up, as a started step still holds a pixel: width 5, offset 4, step 8 gives (5 - 4 +
    // 7) / 8 = 1. The test before it keeps the unsigned subtraction from wrapping.
    const std::uint64_t w = width > x0 ? (width - x0 + dx - 1) / dx : 0;
    const std::uint64_t h = height > y0 ? (height - y0 + dy - 1) / dy : 0;
    // An empty pass has no rows in the data, not even filter bytes, so RowCheck must not wait for
    // it.
    if (w != 0 && h != 0) passes.push_back({h, row_bytes(w)});
  }
  return passes;
}

// Follows the inflated image data, refusing a byte more than the passes
// hold and a row whose filter is unknown.
class RowCheck {
 public:
  explicit RowCheck(std::vector<Pass> passes) : passes_(std::move(passes)) {}
  // Can be called with pieces of any size, since the position is kept between calls. With a row of
  // 257 bytes and 100 already taken, the next step is at most 157.
  bool take(const unsigned char* data, std::size_t size) {
    for (std::size_t i = 0; i < size;) {
      if (pass_ == passes_.size()) return false;
      // At position 0 the byte is the row's filter type, and PNG defines 0 to 4.
      if (at_ == 0 && data[i] > 4) return false;
      const std::uint64_t step = std::min<std::uint64_t>(size - i, passes_[pass_].row_bytes - at_);
      i += step;
      at_ += step;
      if (at_ == passes_[pass_].row_bytes) {
        at_ = 0;
        if (++row_ == passes_[pass_].rows) {
          row_ = 0;
          ++pass_;
        }
      }
    }
    return true;
  }
  bool whole() const { return pass_ == passes_.size(); }

 private:
  std::vector<Pass> passes_;
  std::size_t pass_ = 0;
  std::uint64_t row_ = 0;
  std::uint64_t at_ = 0;
};

struct Inflater {
  z_stream z{};
  // Declared after z, because members are initialised in that order and inflateInit needs the
  // zeroed stream. The destructor ends only a stream that was started.
  bool ready = inflateInit(&z) == Z_OK;
  ~Inflater() {
    if (ready) inflateEnd(&z);
  }
};

}  // namespace

bool png_decodes(std::string_view bytes) {
  if (!bytes.starts_with(kSignature)) return false;
  std::size_t at = kSignature.size();
  std::optional<RowCheck> rows;
  bool palette_needed = false, palette = false, ended = false, data_seen = false, data_done = false;
  Inflater inflater;
  if (!inflater.ready) return false;
  unsigned char out[1 << 14];
  while (!ended) {
    // A chunk has 12 bytes besides its data: length, type and checksum, four each. `at` never
    // passes the end, so the subtraction can't wrap. Data that stops before IEND also fails here.
    if (bytes.size() - at < 12) return false;
    const std::uint32_t length = big_endian_u32(bytes, at);
    if (length > bytes.size() - at - 12) return false;
    const std::string_view type = bytes.substr(at + 4, 4);
    const std::string_view data = bytes.substr(at + 8, length);
    const auto* typed = reinterpret_cast<const Bytef*>(bytes.data() + at + 4);
    // The checksum covers the type and the data but not the length, so it starts at `at + 4` and
    // runs for length + 4 bytes.
    if (crc32(0, typed, length + 4) != big_endian_u32(bytes, at + 8 + length)) return false;
    at += 12 + std::size_t{length};
    if (!rows) {
      // The header comes first, whole.
      if (type != "IHDR" || length != 13) return false;
      const auto* h = reinterpret_cast<const unsigned char*>(data.data());
      const std::uint32_t width = big_endian_u32(data, 0), height = big_endian_u32(data, 4);
      const unsigned bpp = bits_per_pixel(h[9], h[8]);
      if (width == 0 || height == 0 || bpp == 0 || h[10] != 0 || h[11] != 0 || h[12] > 1)
        return false;
      palette_needed = h[9] == 3;
      rows.emplace(image_passes(width, height, bpp, h[12] == 1));
      continue;
    }
    if (type == "PLTE") palette = true;
    if (type == "IEND") ended = true;
    if (type != "IDAT") continue;
    if (palette_needed && !palette) return false;
    if (data_done) continue;  // what follows the stream's end is passed over
    data_seen = true;
    // The image data is one zlib stream that may be split over several IDAT chunks, so the
    // inflater lives outside the loop. The const_cast is there because next_in may be declared
    // non-const; inflate only reads from it.
    inflater.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    inflater.z.avail_in = length;
    // A full output buffer means more may be waiting inside zlib, so the loop goes on even when
    // the input is used up.
    do {
      inflater.z.next_out = out;
      inflater.z.avail_out = sizeof out;
      const int rc = inflate(&inflater.z, Z_NO_FLUSH);
      if (rc == Z_BUF_ERROR) break;  // no progress: the next chunk goes on
      if (rc != Z_OK && rc != Z_STREAM_END) return false;
      if (!rows->take(out, sizeof out - inflater.z.avail_out)) return false;
      data_done = rc == Z_STREAM_END;
    } while (!data_done && (inflater.z.avail_in > 0 || inflater.z.avail_out == 0));
  }
  // The stream must have ended and filled every row: a valid stream that is too short for the
  // header's size fails here.
  return data_seen && data_done && rows && rows->whole();
}

std::optional<PngSize> png_size(std::string_view bytes) {
  // 24 bytes reach to the end of the height: 8 of signature, 4 of length, 4 of type, then two
  // numbers of 4. No checksum is tested.
  if (bytes.size() < 24 || !bytes.starts_with(kSignature) || bytes.substr(12, 4) != "IHDR")
    return std::nullopt;
  return PngSize{big_endian_u32(bytes, 16), big_endian_u32(bytes, 20)};
}

Status check_skin_png(std::string_view bytes) {
  auto size = png_size(bytes);
  if (!size) return fail(Error::msg("That file isn't a PNG image."));
  if (size->width == 64 && (size->height == 64 || size->height == 32)) return ok();
  return fail(Error::msg(fmt::format(
      "Minecraft skins must be 64\u00d764 or 64\u00d732 pixels; this image is {}\u00d7{}.",
      size->width, size->height)));
}

std::string png_data_url(std::string_view bytes) {
  std::string out(kPngDataUrlPrefix);
  out += base64_encode(bytes);
  return out;
}

}  // namespace quarn
