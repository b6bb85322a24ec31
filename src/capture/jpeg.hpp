#pragma once
// JPEG files of a picture's BGRA pixels.

#include <string>

#include "platform/window_capture.hpp"
#include "util/error.hpp"

namespace quarn {

enum class ChromaSampling {
  Full,  // 4:4:4, colour at every pixel
  Half,  // 4:2:0, colour halved in both directions
};

// The JPEG bytes at `quality` (1 to 100). Msg with the encoder's text when
// the picture is empty, its bytes don't match its size, or encoding fails.
// Blocks the calling thread for the encoding.
Result<std::string> encode_jpeg(const Picture& picture, int quality, ChromaSampling sampling);

}  // namespace quarn
