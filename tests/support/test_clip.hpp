#pragma once
// Short H.264 clips in MP4 for the tests that play one (the Memories viewer
// in a browser and in the window), made at test time with the capture's own
// segment writer: colour bars that move, so a seek shows another picture.

#include <filesystem>

#include "util/error.hpp"

namespace quarn::testing {

// Whether this build can make clips (the capture's writer is there and the
// machine has an H.264 encoder).
bool test_clips_available();

// Writes `seconds` of 320 × 180 video at 30 frames a second to `file`.
Status write_test_clip(const std::filesystem::path& file, int seconds = 3);

}  // namespace quarn::testing
