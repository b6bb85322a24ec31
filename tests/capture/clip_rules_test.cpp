/*
 * Pins down the arithmetic behind game clips with tables of inputs and expected results. The rules
 * follow a clip's life: how long and how sharp it should be, which part of a frame to record and
 * at what size, which recorded segments make up the clip, when old segments can go, and which
 * saved clips to delete once they take too much space. Times are in milliseconds and sizes in
 * pixels or bytes. The rules are plain functions of their arguments, so no recorder, window or
 * file is needed here.
 */
#include "capture/clip_rules.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(ClipRules, LengthAndQualityFromTheSettings) {
  // A setting is rounded up to a total of 10, 20 or 30 s. The pairs 10/11 and 20/21 sit on either
  // side of each step, and 0 and 600 show that the ends are clamped.
  const std::vector<std::pair<std::uint32_t, ClipLength>> lengths = {
      {0, {7000, 3000}},   {10, {7000, 3000}},   {11, {15000, 5000}},
      {20, {15000, 5000}}, {21, {20000, 10000}}, {600, {20000, 10000}}};
  for (const auto& [seconds, want] : lengths) {
    const ClipLength got = clip_length(seconds);
    EXPECT_EQ(got.before_ms, want.before_ms) << seconds;
    EXPECT_EQ(got.after_ms, want.after_ms) << seconds;
  }
  EXPECT_EQ(clip_quality("1080p").target_height, 1080u);
  EXPECT_EQ(clip_quality("1080p").bit_rate, 10'000'000u);
  // Only the exact text 1080p selects the higher quality; a different case, an empty text or an
  // unknown name falls back to 720 lines.
  for (const char* other : {"720p", "", "1080P", "4k"}) {
    EXPECT_EQ(clip_quality(other).target_height, 720u) << other;
    EXPECT_EQ(clip_quality(other).bit_rate, 6'000'000u) << other;
  }
}

TEST(ClipRules, OutputSizes) {
  struct Case {
    std::uint32_t w, h, target;
    VideoSize want;
  };
  // A picture is shrunk to the target height but never enlarged, so 600x1200 at 720 becomes
  // 360x720 and 1280x720 at 1080 stays. Sides are then rounded down to even numbers, with 2 as the
  // least. Width is capped at 3840 by itself: 4000x500 keeps its height of 500.
  const std::vector<Case> cases = {
      {1920, 1080, 720, {1280, 720}},
      {1280, 720, 1080, {1280, 720}},
      {1001, 601, 720, {1000, 600}},
      {4000, 500, 720, {3840, 500}},
      {1, 1, 720, {2, 2}},
      {3, 3, 720, {2, 2}},
      {10000, 100, 1080, {3840, 100}},
      {600, 1200, 720, {360, 720}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(output_size(CaptureRect{0, 0, c.w, c.h}, c.target), c.want)
        << c.w << "x" << c.h << " at " << c.target;
}

TEST(ClipRules, CaptureRectClampsToTheFrame) {
  struct Case {
    // The bounds hold the frame's corner, the client's corner and the client's size, in that
    // order. The offset is the difference of the corners: 108 - 100 = 8 and 81 - 50 = 31 for the
    // title bar case.
    std::optional<WindowBounds> bounds;
    std::uint32_t fw, fh;
    CaptureRect want;
  };
  const std::vector<Case> cases = {
      // An X grab: the client is the whole frame.
      {WindowBounds{0, 0, 0, 0, 800, 600}, 800, 600, {0, 0, 800, 600}},
      // A title bar and borders around the client.
      {WindowBounds{100, 50, 108, 81, 800, 600}, 816, 639, {8, 31, 800, 600}},
      // A client larger than the frame is cut at its edge.
      {WindowBounds{0, 0, 10, 10, 1000, 1000}, 500, 400, {10, 10, 490, 390}},
      // A client corner left of or above the frame is clamped to 0.
      {WindowBounds{50, 50, 40, 30, 100, 100}, 200, 200, {0, 0, 100, 100}},
      // Empty or unknown areas give the whole frame.
      {WindowBounds{0, 0, 0, 0, 0, 600}, 800, 600, {0, 0, 800, 600}},
      {WindowBounds{0, 0, 900, 0, 100, 100}, 800, 600, {0, 0, 800, 600}},
      {WindowBounds{0, 0, 0, 0, -5, 100}, 800, 600, {0, 0, 800, 600}},
      {std::nullopt, 640, 480, {0, 0, 640, 480}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(window_capture_rect(cases[i].bounds, cases[i].fw, cases[i].fh), cases[i].want)
        << "case " << i;
}

// Cases that don't give a size share 1280x720, so a segment with another size stands for a resize
// of the window.
ClipSegment seg(int n, std::int64_t start, std::int64_t end, std::uint32_t w = 1280,
                std::uint32_t h = 720) {
  return {fmt::format("segment-{}.mp4", n), start, end, w, h};
}

std::vector<std::string> names(const std::vector<ClipSegment>& run) {
  std::vector<std::string> out;
  for (const auto& s : run) out.push_back(s.path.string());
  return out;
}

// The choice starts at the segment holding the moment and spreads both ways while neighbours
// overlap the window, have the same size and lie at most 2000 ms apart. In the steady recording,
// segment 1 ends at 2033, before 3000, and segment 8 starts at 14,280, after 13,000, so 2 to 7
// remain. Segments are taken whole, even where they reach past the window.
TEST(ClipRules, SegmentChoice) {
  using Names = std::vector<std::string>;
  struct Case {
    const char* what;
    std::deque<ClipSegment> queue;
    std::int64_t at;
    Names want;
  };
  // Moments at 10,000 with 7 s before and 3 s after: the window is 3000 to 13,000.
  const std::vector<Case> cases = {
      {"a steady recording",
       {seg(1, 0, 2033), seg(2, 2040, 4073), seg(3, 4080, 6113), seg(4, 6120, 8153),
        seg(5, 8160, 10193), seg(6, 10200, 12233), seg(7, 12240, 14273), seg(8, 14280, 16313)},
       10000,
       {"segment-2.mp4", "segment-3.mp4", "segment-4.mp4", "segment-5.mp4", "segment-6.mp4",
        "segment-7.mp4"}},
      {"a gap of exactly 2000 ms keeps the run",
       {seg(1, 4000, 6000), seg(2, 8000, 10000), seg(3, 12000, 14000)},
       10000,
       {"segment-1.mp4", "segment-2.mp4", "segment-3.mp4"}},
      {"a gap of 2001 ms before the moment starts a new run",
       {seg(1, 4000, 6000), seg(2, 8001, 10001), seg(3, 10001, 12001)},
       10000,
       {"segment-2.mp4", "segment-3.mp4"}},
      {"a gap of 2001 ms after the moment ends it",
       {seg(1, 6000, 8000), seg(2, 8000, 10500), seg(3, 12501, 14000)},
       10000,
       {"segment-1.mp4", "segment-2.mp4"}},
      {"a resize 5 s before: the clip starts after it",
       {seg(1, 3000, 5000, 800, 600), seg(2, 5000, 7000), seg(3, 7000, 9000), seg(4, 9000, 11000),
        seg(5, 11000, 13000)},
       10000,
       {"segment-2.mp4", "segment-3.mp4", "segment-4.mp4", "segment-5.mp4"}},
      {"a resize 1 s after: the clip ends at it",
       {seg(1, 5000, 7000), seg(2, 7000, 9000), seg(3, 9000, 11000),
        seg(4, 11000, 13000, 800, 600)},
       10000,
       {"segment-1.mp4", "segment-2.mp4", "segment-3.mp4"}},
      {"nothing overlaps", {seg(1, 0, 2000), seg(2, 14000, 16000)}, 10000, {}},
      {"the moment before every segment: the first overlapping one is the reference",
       {seg(1, 11000, 12000, 800, 600), seg(2, 12000, 12900)},
       10000,
       {"segment-1.mp4"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(names(choose_segments(c.queue, c.at, 7000, 3000)), c.want) << c.what;
}

TEST(ClipRules, TrimCutoff) {
  // With 7 s + 3 s a segment goes when it ended more than 16 s before now.
  const std::deque<ClipSegment> queue = {seg(1, 0, 3999), seg(2, 4000, 4000), seg(3, 4000, 6000)};
  // The result is how many to drop from the front, the oldest end. At 20,000 the cutoff is 4000:
  // segment 1 ended at 3999 and goes, segment 2 ended exactly at 4000 and stays until one
  // millisecond later.
  EXPECT_EQ(segments_to_trim(queue, 20000, 7000, 3000), 1u);
  EXPECT_EQ(segments_to_trim(queue, 20001, 7000, 3000), 2u);
  // Here the cutoff is 10,000 - 16,000 = -6000, so the subtraction has to be signed.
  EXPECT_EQ(segments_to_trim(queue, 10000, 7000, 3000), 0u);
  EXPECT_EQ(segments_to_trim(queue, 99999, 7000, 3000), 3u);
}

Memory clip_memory(const std::string& id, std::int64_t at, std::uint64_t mib, bool favorite) {
  Memory m;
  m.id = id;
  m.at = at;
  m.favorite = favorite;
  // The clip is named after the id, so the expected lists below can be read as ids.
  m.clip = id + ".mp4";
  m.clip_bytes = mib * 1'048'576;
  return m;
}

TEST(ClipRules, Budget) {
  constexpr std::uint64_t limit = 512ull * 1'048'576;
  struct Case {
    const char* what;
    std::vector<Memory> listed;  // newest first, as listed
    std::vector<std::string> want;
  };
  // Older than every other memory in its case but without a clip, so it must be passed over rather
  // than chosen for deletion.
  Memory pictured;
  pictured.id = "no-clip";
  pictured.at = 0;
  const std::vector<Case> cases = {
      {"600 MiB: the oldest that aren't favourites go until 512 or less",
       {clip_memory("d", 400, 200, false), clip_memory("c", 300, 100, false),
        clip_memory("b", 200, 100, false), clip_memory("a", 100, 200, true), pictured},
       {"b.mp4"}},
      {"600 MiB needing two",
       {clip_memory("c", 300, 400, false), clip_memory("b", 200, 50, false),
        clip_memory("a", 100, 150, false)},
       {"a.mp4"}},
      {"exactly 512 MiB deletes nothing",
       {clip_memory("b", 200, 256, false), clip_memory("a", 100, 256, false)},
       {}},
      {"a new clip alone over the limit goes at once",
       {clip_memory("new", 300, 600, false), clip_memory("fav", 100, 10, true)},
       {"new.mp4"}},
      {"equal times keep the listed order",
       {clip_memory("x", 100, 300, false), clip_memory("y", 100, 300, false)},
       {"x.mp4"}},
  };
  // In the first case the oldest clip is a favourite and is skipped; dropping b brings 600 MiB
  // down to 500, which is within the limit, so c and d stay. Favourites still count towards the
  // total.
  for (const Case& c : cases) EXPECT_EQ(clips_over_budget(c.listed, limit), c.want) << c.what;
}

}  // namespace
}  // namespace quarn
