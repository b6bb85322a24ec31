// Cutting a memory's clip from a recorder's segments, with the state's own
// runtime and settings; the segments are written here, no display needed.
#include "capture/cut_clip.hpp"

#include <gtest/gtest.h>

#include "commands/contexts.hpp"
#include "memories/memories_folder.hpp"
#include "platform/video.hpp"
#include "state/settings_store.hpp"
#include "support/clip_probe.hpp"
#include "support/numbered_segment.hpp"
#include "support/test_state.hpp"
#include "util/clock.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
constexpr VideoSize kCutSize{160, 90};

// Two seconds at 30 fps, each frame showing its number.
void write_two_seconds(const fs::path& file, std::uint32_t first) {
  std::vector<int> times;
  for (int f = 0; f < 60; ++f) times.push_back(f * 33);
  ASSERT_TRUE(testing::write_numbered_segment(file, kCutSize, first, times));
}

struct CutClip : ::testing::Test {
  CutClip() {
    recorder->folder = app.dir / "segments";
    fs::create_directories(recorder->folder);
    recorder->before_ms = 3000;
    recorder->after_ms = 1000;
  }
  // `n` segments back to back, the last ending now.
  std::int64_t record(int n) {
    const std::int64_t start = unix_time_ms() - n * 2000;
    for (int i = 0; i < n; ++i) {
      const fs::path file = recorder->folder / fmt::format("segment-{}.mp4", i + 1);
      write_two_seconds(file, static_cast<std::uint32_t>(i * 60));
      push_segment(
          *recorder,
          {file, start + i * 2000, start + i * 2000 + 1980 + 33, kCutSize.width, kCutSize.height},
          unix_time_ms());
    }
    return start;
  }
  Memory saved(const std::string& id, std::int64_t at, bool favorite = false) {
    Memory m;
    m.id = id;
    m.at = at;
    m.favorite = favorite;
    EXPECT_TRUE(write_memory(memories_dir(folders(*app.state)), m));
    return m;
  }
  testing::TestApp app{false};
  std::shared_ptr<ClipRecorder> recorder = std::make_shared<ClipRecorder>();
  CutOptions quick{10ms, 300ms};
};

TEST_F(CutClip, TheMomentsSecondsJoinedBesideTheRecord) {
  const std::int64_t start = record(5);  // 0 to 10 s
  const std::int64_t at = start + 5100;
  saved("moment", at);
  auto memory =
      cut_clip("moment", recorder, folders(*app.state), *app.state->app_handle.runtime, at, quick);
  ASSERT_TRUE(memory);
  ASSERT_TRUE(memory->clip && memory->clip_bytes);
  EXPECT_EQ(fs::path(*memory->clip), memories_dir(folders(*app.state)) / "moment.mp4");
  const auto clip = testing::probe_clip(*memory->clip);
  EXPECT_EQ(clip.decode_errors, 0);
  // From the first segment ending after at − 3 s (2000 to 4013) to the last
  // frame at or before at + 1 s (6099 ms, the fourth of the segment from 6000).
  ASSERT_FALSE(clip.frames.empty());
  EXPECT_EQ(clip.frames.front().number, 60u);
  EXPECT_EQ(clip.frames.front().pts, 0);
  EXPECT_EQ(clip.frames.back().number, 183u);
  // Nothing but the clip and the record in the folder.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(memories_dir(folders(*app.state))))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"moment.json", "moment.mp4"}));
}

TEST_F(CutClip, NoClipWithoutARecordingOfTheMomentOrWhenItAloneIsOverTheBudget) {
  const std::int64_t start = record(3);
  saved("long-ago", start - 60'000);
  // Nothing was recorded then; the wait ends at its deadline.
  EXPECT_FALSE(cut_clip("long-ago", recorder, folders(*app.state), *app.state->app_handle.runtime,
                        start - 60'000, quick));
  EXPECT_FALSE(fs::exists(memories_dir(folders(*app.state)) / "long-ago.mp4"));

  // A budget of 0 MiB: the new clip goes again at once, a favourite's stays.
  app.change_settings([](Settings& s) { s.clips_max_mb = 0; });
  saved("fav", start + 2000, true);
  ASSERT_TRUE(cut_clip("fav", recorder, folders(*app.state), *app.state->app_handle.runtime,
                       start + 2000, quick));
  saved("plain", start + 2500);
  EXPECT_FALSE(cut_clip("plain", recorder, folders(*app.state), *app.state->app_handle.runtime,
                        start + 2500, quick));
  EXPECT_FALSE(fs::exists(memories_dir(folders(*app.state)) / "plain.mp4"));
  EXPECT_TRUE(fs::exists(memories_dir(folders(*app.state)) / "fav.mp4"));
}

TEST_F(CutClip, TheWaitEndsOnceTheRecordingPassesTheClipsEnd) {
  const std::int64_t start = record(2);  // up to now
  const std::int64_t at = start + 3500;  // its end, at + 1 s, is still to come
  saved("waiting", at);
  std::thread later([&] {
    std::this_thread::sleep_for(300ms);
    const fs::path file = recorder->folder / "segment-3.mp4";
    write_two_seconds(file, 120);
    push_segment(*recorder, {file, start + 4000, start + 6013, kCutSize.width, kCutSize.height},
                 unix_time_ms());
  });
  auto memory = cut_clip("waiting", recorder, folders(*app.state), *app.state->app_handle.runtime,
                         at, CutOptions{10ms, 20s});
  later.join();
  ASSERT_TRUE(memory);
  EXPECT_EQ(testing::probe_clip(*memory->clip).frames.back().number, 120u + 15u);
}

}  // namespace
}  // namespace quarn
