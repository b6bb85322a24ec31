// Segments written frame by frame and joined into clips, read back through
// libavcodec: no display needed.
#include "platform/video.hpp"

#include <gtest/gtest.h>

#include "support/clip_probe.hpp"
#include "support/numbered_segment.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
constexpr VideoSize kVideoSize{320, 180};

void write_segment(const fs::path& file, std::uint32_t first, const std::vector<int>& times) {
  ASSERT_TRUE(testing::write_numbered_segment(file, kVideoSize, first, times));
}

std::vector<int> every_ms(int step, int until) {
  std::vector<int> t;
  for (int ms = 0; ms < until; ms += step) t.push_back(ms);
  return t;
}

TEST(Video, ASegmentIsMainProfileWithItsOwnTimesAndAppearsOnlyWhenFinished) {
  testing::TempDir dir;
  const auto times = std::vector<int>{0, 31, 70, 101, 160, 1999};
  write_segment(dir / "segment-1.mp4", 0, times);
  const auto probed = testing::probe_clip(dir / "segment-1.mp4");
  ASSERT_TRUE(probed.opened);
  EXPECT_EQ(probed.profile, 77);
  EXPECT_EQ(probed.decode_errors, 0);
  ASSERT_EQ(probed.frames.size(), times.size());
  for (std::size_t i = 0; i < times.size(); ++i) {
    EXPECT_NEAR(probed.frames[i].seconds, times[i] / 1000.0, 0.0005);
    EXPECT_EQ(probed.frames[i].number, i);
    EXPECT_EQ(probed.frames[i].pts, probed.frames[i].dts);
  }

  // Dropped before finish: nothing is left in the folder.
  {
    auto writer = SegmentWriter::create(dir / "segment-2.mp4", {kVideoSize, 800'000});
    ASSERT_TRUE(writer);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(Video, SegmentsJoinIntoOneClipOnTheirWallClockTimes) {
  testing::TempDir dir;
  // Three segments of 2 s at 30 fps; the third starts where the second's last
  // frame lies, so two samples would share a time.
  const std::int64_t t0 = 1'700'000'000'000;
  write_segment(dir / "s1.mp4", 0, every_ms(33, 2000));    // 61 frames, the last at 1980
  write_segment(dir / "s2.mp4", 100, every_ms(33, 2000));  // from t0 + 2000
  write_segment(dir / "s3.mp4", 200, every_ms(33, 2000));  // from t0 + 3980
  const std::vector<RemuxPiece> pieces = {
      {dir / "s1.mp4", t0}, {dir / "s2.mp4", t0 + 2000}, {dir / "s3.mp4", t0 + 3980}};
  // The clip ends at the frame at exactly 990 ms into the third segment.
  ASSERT_TRUE(remux_segments(pieces, t0 + 3980 + 990, dir / "clip.mp4"));
  const auto clip = testing::probe_clip(dir / "clip.mp4");
  ASSERT_TRUE(clip.opened);
  EXPECT_EQ(clip.decode_errors, 0);
  EXPECT_EQ(clip.time_base_den, 10'000'000);
  ASSERT_EQ(clip.frames.size(), 61u + 61u + 31u);
  EXPECT_EQ(clip.frames.front().pts, 0);
  EXPECT_EQ(clip.frames.front().number, 0u);
  EXPECT_EQ(clip.frames[61].number, 100u);
  EXPECT_EQ(clip.frames[61].pts, 2000 * 10'000);
  EXPECT_EQ(clip.frames.back().number, 230u);
  EXPECT_EQ(clip.frames.back().pts, (3980 + 990) * 10'000);
  // The second segment's last frame and the third's first share 3980 ms.
  EXPECT_EQ(clip.frames[121].pts, 3980 * 10'000);
  EXPECT_EQ(clip.frames[122].pts, 3980 * 10'000 + 1);
  for (std::size_t i = 1; i < clip.frames.size(); ++i)
    EXPECT_GT(clip.frames[i].pts, clip.frames[i - 1].pts);
  // Muxed under a temporary name: only the clip and the segments are there.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 4);
}

TEST(Video, AFailedJoinLeavesNoFile) {
  testing::TempDir dir;
  const std::int64_t t0 = 1'000'000;
  write_segment(dir / "s1.mp4", 0, every_ms(33, 500));
  testing::write_text(dir / "broken.mp4", "not a video");
  struct Case {
    const char* what;
    std::vector<RemuxPiece> pieces;
    std::int64_t end;
  };
  const std::vector<Case> cases = {
      {"a segment deleted before it was read",
       {{dir / "s1.mp4", t0}, {dir / "gone.mp4", t0 + 500}},
       t0 + 2000},
      {"an unreadable segment", {{dir / "s1.mp4", t0}, {dir / "broken.mp4", t0 + 500}}, t0 + 2000},
      {"no sample before the end", {{dir / "s1.mp4", t0}}, t0 - 1},
      {"no segment", {}, t0},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(remux_segments(c.pieces, c.end, dir / "clip.mp4")) << c.what;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2)
        << c.what;
  }
}

}  // namespace
}  // namespace quarn
