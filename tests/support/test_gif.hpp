#pragma once
// Animated GIF files for the window tests, written without compression
// (every code 8 bits wide, the table cleared before it grows).

#include <cstdint>
#include <functional>
#include <string>

namespace quarn::testing {

// `frames` frames of width × height, each shown `delay` hundredths of a
// second; pixel (x, y) of frame f takes colour paint(f, x, y) of a palette
// of 128 shades.
std::string gif_animation(std::uint16_t width, std::uint16_t height, int frames,
                          std::uint16_t delay,
                          const std::function<std::uint8_t(int, int, int)>& paint);

}  // namespace quarn::testing
