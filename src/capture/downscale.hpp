#pragma once
// Pictures made smaller by averaging boxes of pixels, for a memory's image
// and thumbnail.

#include <cstdint>

#include "platform/window_capture.hpp"

namespace quarn {

// A picture whose longer edge is at most `limit`: an unchanged copy when it
// already fits (or is empty), else ⌊limit × edge / longer edge⌋ on each side
// (at least 1), each pixel the truncated mean of the source box it covers,
// byte by byte, so any 4-byte pixel order is kept.
Picture downscale_rgba(const Picture& picture, std::uint32_t limit);

struct PictureSize {
  std::uint32_t width = 0, height = 0;
  bool operator==(const PictureSize&) const = default;
};
// The size downscale_rgba gives a picture of that size.
PictureSize downscaled_size(PictureSize size, std::uint32_t limit);

}  // namespace quarn
