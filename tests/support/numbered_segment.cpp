/*
 * Turns a run of frame numbers into a segment: each number is drawn as black and white columns,
 * converted into one reused YUV picture and written at its time.
 */
#include "support/numbered_segment.hpp"

namespace quarn::testing {

std::vector<std::uint8_t> numbered_frame(VideoSize size, std::uint32_t number) {
  std::vector<std::uint8_t> px(std::size_t{size.width} * size.height * 4);
  for (std::uint32_t y = 0; y < size.height; ++y)
    for (std::uint32_t x = 0; x < size.width; ++x) {
      // The leftmost column is bit 15. At width 320, x = 300 gives 300 * 16 / 320 = 15, a shift of
      // 0, the lowest bit. Higher bits are not drawn, so 65536 looks like 0.
      const bool on = (number >> (15 - x * 16 / size.width)) & 1;
      std::uint8_t* p = &px[(std::size_t{y} * size.width + x) * 4];
      p[0] = p[1] = p[2] = on ? 255 : 0;
    }
  return px;
}

bool write_numbered_segment(const std::filesystem::path& file, VideoSize size, std::uint32_t first,
                            const std::vector<int>& times) {
  auto picture = YuvPicture::make(size);
  auto scaler = FrameScaler::make(size, {0, 0, size.width, size.height}, size);
  auto writer = SegmentWriter::create(file, {size, 400'000});
  if (!picture || !scaler || !writer) return false;
  for (std::size_t i = 0; i < times.size(); ++i) {
    auto frame = numbered_frame(size, first + static_cast<std::uint32_t>(i));
    if (!(*scaler)->convert(frame.data(), size.width * 4, **picture) ||
        !(*writer)->write(**picture, times[i]))
      return false;
  }
  return static_cast<bool>((*writer)->finish());
}

}  // namespace quarn::testing
