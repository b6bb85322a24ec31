/*
 * Judges an image by the size png_size reads, limits included; no size means refusal.
 */
#include "optifine/cape_png.hpp"

#include "skins/skin_png.hpp"

namespace quarn {

bool is_acceptable_cape_png(std::string_view bytes) {
  auto size = png_size(bytes);
  return size && size->width >= 22 && size->width <= 2048 && size->height >= 17 &&
         size->height <= 1024;
}

}  // namespace quarn
