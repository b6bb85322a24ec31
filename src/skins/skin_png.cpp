#include "skins/skin_png.hpp"

#include <fmt/format.h>

#include <cstdint>

#include "util/base64.hpp"

namespace quarn {

namespace {

constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";

std::uint32_t big_endian_u32(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

}  // namespace

std::optional<PngSize> png_size(std::string_view bytes) {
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
