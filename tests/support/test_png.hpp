#pragma once
// Real PNG pictures for the tests that show them (a browser draws them, so a
// header alone won't do): RGBA, stored without compression, made at test
// time.

#include <cstdint>
#include <functional>
#include <string>

namespace quarn::testing {

// A width × height picture whose pixel (x, y) is `rgba(x, y)` (0xRRGGBBAA).
std::string rgba_png(std::uint32_t width, std::uint32_t height,
                     const std::function<std::uint32_t(std::uint32_t, std::uint32_t)>& rgba);

// One colour all over.
std::string solid_png(std::uint32_t width, std::uint32_t height, std::uint32_t rgba);

// A 64 × 64 skin in `body` with a head of `head`.
std::string skin_png(std::uint32_t body, std::uint32_t head);

}  // namespace quarn::testing
