#include "support/test_clip.hpp"

#include <cstdint>
#include <vector>

#if __has_include("platform/video.hpp")
#include "platform/video.hpp"
#define QUARN_TEST_CLIPS 1
#endif

namespace quarn::testing {

#ifdef QUARN_TEST_CLIPS

bool test_clips_available() {
  return h264_encoder_available();
}

Status write_test_clip(const std::filesystem::path& file, int seconds) {
  const VideoSize size{320, 180};
  auto picture = TRY(YuvPicture::make(size));
  auto scaler = TRY(FrameScaler::make(size, CaptureRect{0, 0, size.width, size.height}, size));
  auto writer = TRY(SegmentWriter::create(file, SegmentFormat{size, 800'000}));
  std::vector<std::uint8_t> bgrx(static_cast<std::size_t>(size.width) * size.height * 4);
  const int frames = seconds * 30;
  for (int f = 0; f < frames; ++f) {
    for (std::uint32_t y = 0; y < size.height; ++y)
      for (std::uint32_t x = 0; x < size.width; ++x) {
        // Bars are 40 pixels wide and move left by 4 a frame: at x = 0, frame 10 gives bar 1,
        // where frame 0 gave bar 0. The pattern repeats after 80 frames.
        const std::uint32_t bar = ((x + static_cast<std::uint32_t>(f) * 4) / 40) % 8;
        std::uint8_t* px = &bgrx[(static_cast<std::size_t>(y) * size.width + x) * 4];
        px[0] = bar & 1 ? 230 : 30;
        px[1] = bar & 2 ? 230 : 30;
        px[2] = bar & 4 ? 230 : 30;
        px[3] = 255;
      }
    TRY(scaler->convert(bgrx.data(), size.width * 4, *picture));
    // Multiplying first keeps the millisecond times from drifting: frame 1 is at 33, frame 30 at
    // 1000.
    TRY(writer->write(*picture, f * 1000 / 30));
  }
  return writer->finish();
}

#else

bool test_clips_available() {
  return false;
}

Status write_test_clip(const std::filesystem::path&, int) {
  return fail(Error::msg("This build has no clip writer."));
}

#endif

}  // namespace quarn::testing
