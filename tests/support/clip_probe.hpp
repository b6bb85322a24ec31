#pragma once
// Reads an MP4 back through libavcodec for the capture tests: every frame's
// time and size and the frame number the fake window drew into it.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace quarn::testing {

struct ProbedFrame {
  double seconds = 0;             // presentation time
  std::int64_t dts = 0, pts = 0;  // in the stream's time base
  int width = 0, height = 0;
  std::uint32_t number = 0;  // the 16 columns, read left to right
};

struct ProbedClip {
  bool opened = false;
  int decode_errors = 0;
  int profile = -1;  // the stream's H.264 profile (77 is Main)
  int time_base_den = 0;
  std::vector<ProbedFrame> frames;
};

ProbedClip probe_clip(const std::filesystem::path& file);

}  // namespace quarn::testing
