#pragma once
// The recorder's and the clip cutter's arithmetic, without any video or
// display: how long a clip is, at what size a window records, which
// segments make a clip and which clips go when they take too much space.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "memories/memory.hpp"
#include "platform/video.hpp"

namespace quarn {

struct ClipSegment {
  std::filesystem::path path;
  std::int64_t start_ms = 0;  // Unix time of its first frame
  std::int64_t end_ms = 0;    // of its last frame, plus 33
  std::uint32_t width = 0, height = 0;
  bool operator==(const ClipSegment&) const = default;
};

struct ClipLength {
  std::int64_t before_ms = 0;
  std::int64_t after_ms = 0;
};
ClipLength clip_length(std::uint32_t clip_seconds);

struct ClipQuality {
  std::uint32_t target_height = 720;
  std::uint32_t bit_rate = 6'000'000;
};
ClipQuality clip_quality(const std::string& setting);

// A rectangle of the window as the desktop places it: its frame's corner,
// its client area's corner and size, in screen pixels.
struct WindowBounds {
  std::int64_t frame_left = 0, frame_top = 0;
  std::int64_t client_x = 0, client_y = 0;
  std::int64_t client_width = 0, client_height = 0;
};

// The client area inside a grabbed frame of fw × fh, clamped to it; the
// whole frame when the bounds are unknown or the area comes out empty.
CaptureRect window_capture_rect(const std::optional<WindowBounds>& bounds, std::uint32_t fw,
                                std::uint32_t fh);

// The encoded size of a crop: at most `target_height` high and 3840 wide,
// never enlarged, even, at least 2 each way.
VideoSize output_size(CaptureRect crop, std::uint32_t target_height);

// The segments a clip of the moment `at` joins, as copies: a run of the
// reference size (the last overlapping segment that starts by `at`, else
// the first overlapping one) without gaps of 2001 ms or more.
std::vector<ClipSegment> choose_segments(const std::deque<ClipSegment>& segments, std::int64_t at,
                                         std::int64_t before_ms, std::int64_t after_ms);

// How many of the oldest segments go when one is appended at `now`: those
// ending before now − (before + after) − 6000.
std::size_t segments_to_trim(const std::deque<ClipSegment>& segments, std::int64_t now,
                             std::int64_t before_ms, std::int64_t after_ms);

// The clip files to delete, oldest first, so that the memories' clips
// (`listed` as list_memory_records gives them) take at most `limit_bytes`;
// favourites keep theirs.
std::vector<std::string> clips_over_budget(const std::vector<Memory>& listed,
                                           std::uint64_t limit_bytes);

}  // namespace quarn
