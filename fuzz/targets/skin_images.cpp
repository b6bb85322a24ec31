// The checks on skin and cape images: the PNG header rules of a skin, the
// size range of an OptiFine cape, the whole-picture check of an imported
// skin, and the data URL they travel in, whose base64 must give back exactly
// the bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "optifine/cape_png.hpp"
#include "skins/skin_png.hpp"
#include "support/record_checks.hpp"
#include "util/base64.hpp"

extern "C" int fuzz_one(const uint8_t* data, size_t size) {
  using namespace quarn;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const auto png = png_size(bytes);
  const bool skin = check_skin_png(bytes).has_value();
  fuzz::expect(!skin || (png && png->width == 64 && (png->height == 64 || png->height == 32)),
               "a skin of another size was accepted");
  const bool cape = is_acceptable_cape_png(bytes);
  fuzz::expect(!cape || (png && png->width >= 22 && png->width <= 2048 && png->height >= 17 &&
                         png->height <= 1024),
               "a cape of another size was accepted");
  if (png) fuzz::expect(bytes.size() >= 24, "a size read from a short header");
  // A picture that decodes whole has the header the size rules read.
  if (png_decodes(bytes)) fuzz::expect(png.has_value(), "a decoded PNG without its header");

  const std::string url = png_data_url(bytes);
  fuzz::expect(url.starts_with(kPngDataUrlPrefix), "a data URL without its prefix");
  auto back = base64_decode(std::string_view(url).substr(kPngDataUrlPrefix.size()));
  fuzz::expect(back && *back == bytes, "a data URL does not give its bytes back");

  // What the UI hands back as a found skin: only a canonical text decodes,
  // and it encodes to itself.
  if (auto decoded = base64_decode(bytes))
    fuzz::expect(base64_encode(*decoded) == bytes, "base64 that is not canonical was decoded");
  return 0;
}
