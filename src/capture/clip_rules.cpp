/*
 * Decides by plain arithmetic what is recorded, joined and deleted. Nothing here reads a clock,
 * takes a lock or touches the disk: times, sizes and lists come in as arguments and the callers
 * act on the answer. A quality's height and a window's crop give the encoded size; the segment
 * list, oldest first, gives both a clip's run and the count to drop from its front.
 */
#include "capture/clip_rules.hpp"

#include <algorithm>

namespace quarn {

namespace {

// Runs closer than this are one recording; a longer gap means frames were
// lost (a minimised game, a restart) and the clip would jump.
constexpr std::int64_t kJoinGapMs = 2001;
// Lets a cut come late: with 7000 before and 3000 after, a segment ending at the clip's start is
// trimmed only when more than 9 s have passed since the moment, 6 s past the clip's end.
constexpr std::int64_t kTrimMarginMs = 6000;
constexpr std::uint32_t kMaxWidth = 3840;

std::uint32_t even_at_least_2(std::uint32_t v) {
  v &= ~1u;
  return v < 3 ? 2 : v;
}

std::int64_t clamp(std::int64_t v, std::int64_t lo, std::int64_t hi) {
  return std::max(lo, std::min(v, hi));
}

}  // namespace

ClipLength clip_length(std::uint32_t clip_seconds) {
  if (clip_seconds <= 10) return {7000, 3000};
  if (clip_seconds <= 20) return {15000, 5000};
  return {20000, 10000};
}

ClipQuality clip_quality(const std::string& setting) {
  if (setting == "1080p") return {1080, 10'000'000};
  return {720, 6'000'000};
}

CaptureRect window_capture_rect(const std::optional<WindowBounds>& bounds, std::uint32_t fw,
                                std::uint32_t fh) {
  const CaptureRect whole{0, 0, fw, fh};
  if (!bounds) return whole;
  // Screen positions become offsets in the frame: a client area at 108 in a frame starting at 100
  // gives x = 8. The clamp keeps fw - x from going negative; an area starting past the right edge
  // gets width 0.
  const std::int64_t x = clamp(bounds->client_x - bounds->frame_left, 0, fw);
  const std::int64_t y = clamp(bounds->client_y - bounds->frame_top, 0, fh);
  const std::int64_t width =
      std::min<std::int64_t>(fw - x, std::max<std::int64_t>(0, bounds->client_width));
  const std::int64_t height =
      std::min<std::int64_t>(fh - y, std::max<std::int64_t>(0, bounds->client_height));
  if (width <= 0 || height <= 0) return whole;
  return {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
          static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

VideoSize output_size(CaptureRect crop, std::uint32_t target_height) {
  const std::uint32_t height = std::max(crop.height, 1u);
  std::uint32_t th = std::min(target_height, height);
  // Keeps the crop's shape: 2560 × 1440 at target 720 gives 720 × 2560 / 1440 = 1280. The product
  // is taken in 64 bits because it can outgrow 32.
  std::uint64_t tw = std::uint64_t{th} * crop.width / height;
  tw = std::min<std::uint64_t>(tw, kMaxWidth);
  return {even_at_least_2(static_cast<std::uint32_t>(tw)), even_at_least_2(th)};
}

std::vector<ClipSegment> choose_segments(const std::deque<ClipSegment>& segments, std::int64_t at,
                                         std::int64_t before_ms, std::int64_t after_ms) {
  const std::int64_t start = at - before_ms, end = at + after_ms;
  std::vector<const ClipSegment*> overlapping;
  for (const ClipSegment& s : segments)
    if (s.end_ms > start && s.start_ms < end) overlapping.push_back(&s);
  if (overlapping.empty()) return {};
  const ClipSegment* reference = overlapping.front();
  for (const ClipSegment* s : overlapping)
    if (s->start_ms <= at) reference = s;
  auto same_size = [&](const ClipSegment& s) {
    return s.width == reference->width && s.height == reference->height;
  };
  std::vector<ClipSegment> run;
  for (const ClipSegment* s : overlapping) {
    const bool joins =
        same_size(*s) && (run.empty() || s->start_ms - run.back().end_ms < kJoinGapMs);
    if (joins) {
      run.push_back(*s);
      continue;
    }
    // A gap or another size ends the run. It is the clip if it reaches past `at`; otherwise it
    // lies before the moment and gathering starts over. With overlapping pieces 0–2000 and
    // 5000–7000, at = 6000 drops the first and at = 1000 keeps only the first.
    if (!run.empty()) {
      if (run.back().end_ms > at) break;
      run.clear();
    }
    if (same_size(*s)) run.push_back(*s);
  }
  return run;
}

std::size_t segments_to_trim(const std::deque<ClipSegment>& segments, std::int64_t now,
                             std::int64_t before_ms, std::int64_t after_ms) {
  const std::int64_t cutoff = now - (before_ms + after_ms) - kTrimMarginMs;
  std::size_t n = 0;
  while (n < segments.size() && segments[n].end_ms < cutoff) ++n;
  return n;
}

std::vector<std::string> clips_over_budget(const std::vector<Memory>& listed,
                                           std::uint64_t limit_bytes) {
  std::vector<const Memory*> with_clip;
  std::uint64_t total = 0;
  for (const Memory& m : listed)
    if (m.clip) {
      with_clip.push_back(&m);
      total += m.clip_bytes.value_or(0);
    }
  std::stable_sort(with_clip.begin(), with_clip.end(),
                   [](const Memory* a, const Memory* b) { return a->at < b->at; });
  std::vector<std::string> doomed;
  for (const Memory* m : with_clip) {
    if (total <= limit_bytes) break;
    // Favourites stay but still count in the total: with a limit of 100, a favourite of 60 and
    // then 50 and 30 make 140, and dropping the 50 leaves 90.
    if (m->favorite) continue;
    doomed.push_back(*m->clip);
    total -= std::min(total, m->clip_bytes.value_or(0));
  }
  return doomed;
}

}  // namespace quarn
