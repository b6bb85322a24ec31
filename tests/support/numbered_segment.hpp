#pragma once
// Segments written as the recorder writes them, each frame showing its
// number as the fake window draws it (16 black or white columns), so a test
// can tell which frames a clip kept.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/video.hpp"

namespace quarn::testing {

// A BGRX frame of `size` showing `number`.
std::vector<std::uint8_t> numbered_frame(VideoSize size, std::uint32_t number);

// Frames numbered from `first`, one at each of `times` (ms after the
// segment's start); false when any step fails.
bool write_numbered_segment(const std::filesystem::path& file, VideoSize size, std::uint32_t first,
                            const std::vector<int>& times);

}  // namespace quarn::testing
