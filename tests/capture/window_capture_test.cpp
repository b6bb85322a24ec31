// The game window on a real X server (Xvfb): finding it by its process,
// grabbing it, and recording it into segments.
#include "platform/window_capture.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "capture/clip_recorder.hpp"
#include "capture/record_clips.hpp"
#include "capture/screenshot.hpp"
#include "commands/contexts.hpp"
#include "memories/memories_folder.hpp"
#include "support/clip_probe.hpp"
#include "support/fake_window.hpp"
#include "support/jpeg_facts.hpp"
#include "support/test_state.hpp"
#include "util/clock.hpp"
#include "util/text.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::DesktopSession;
using testing::DisplayOf;
using testing::eventually;
using testing::FakeWindow;
using testing::FakeWindowOptions;

// The 16 columns of the fake window's frame number, read from a grab.
std::uint32_t number_in(const Picture& p) {
  std::uint32_t n = 0;
  for (std::uint32_t bit = 0; bit < 16; ++bit) {
    const std::uint32_t x = (2 * bit + 1) * p.width / 32;
    n = n << 1 | (p.bgra[(std::size_t{p.height / 2} * p.width + x) * 4] > 128 ? 1u : 0u);
  }
  return n;
}

TEST(WindowCapture, TheGamesOwnWindowIsFoundAndAnotherThatClaimsItsPidIsNot) {
  for (bool wm : {true, false}) {
    SCOPED_TRACE(wm ? "with a window manager" : "without one");
    DesktopSession desktop(testing::desktop_options(wm));
    DisplayOf display(desktop);
    FakeWindow game(desktop, testing::window_options("320x180", 60));
    ASSERT_TRUE(testing::wait_for_window(game.pid()));
    // Larger, and claiming the game's pid in _NET_WM_PID.
    FakeWindow impostor(desktop, testing::window_options("640x480", 60, "", game.pid()));
    ASSERT_TRUE(testing::wait_for_window(impostor.pid()));

    auto screen = GameDisplay::open();
    ASSERT_TRUE(screen);
    auto found = (*screen)->find_game_window(game.pid());
    ASSERT_TRUE(found);
    const WindowLook look = (*screen)->look(*found);
    EXPECT_EQ(look.state, WindowState::Shown);
    EXPECT_EQ(look.client, (VideoSize{320, 180}));
    EXPECT_NE((*screen)->find_game_window(impostor.pid()), found);
    EXPECT_EQ((*screen)->find_game_window(999'999), std::nullopt);

    const Grab grab = grab_game_window(game.pid(), 1500ms);
    ASSERT_EQ(grab.outcome, GrabOutcome::Taken);
    EXPECT_EQ(grab.picture.width, 320u);
    EXPECT_EQ(grab.picture.height, 180u);
    bool opaque = true;
    for (std::size_t i = 3; i < grab.picture.bgra.size(); i += 4)
      opaque &= grab.picture.bgra[i] == 255;
    EXPECT_TRUE(opaque);
    // The fake window counts its frames: a grab shows the frame of its
    // moment, never one it keeps from before.
    const std::uint32_t first = number_in(grab.picture);
    EXPECT_TRUE(eventually([&] {
      const Grab later = grab_game_window(game.pid(), 1500ms);
      return later.outcome == GrabOutcome::Taken && number_in(later.picture) > first;
    }));

    game.toggle_mapped();  // unmapped: no window to find
    ASSERT_TRUE(eventually([&] { return !(*screen)->find_game_window(game.pid()); }));
    EXPECT_EQ(grab_game_window(game.pid(), 200ms).outcome, GrabOutcome::NoWindow);
  }
}

TEST(WindowCapture, AMinimisedWindowGivesNoPicture) {
  DesktopSession desktop;
  DisplayOf display(desktop);
  FakeWindow game(desktop, testing::window_options("320x180", 60));
  ASSERT_TRUE(testing::wait_for_window(game.pid()));
  game.toggle_iconic();
  EXPECT_TRUE(eventually(
      [&] { return grab_game_window(game.pid(), 200ms).outcome == GrabOutcome::Minimised; }));
}

TEST(WindowCapture, ACaptureStartedWhileTheWindowDrawsWakesForItsNextFrame) {
  DesktopSession desktop(testing::desktop_options(false));
  DisplayOf display(desktop);
  FakeWindow game(desktop, testing::window_options("64x36", 1000));
  ASSERT_TRUE(testing::wait_for_window(game.pid()));
  auto screen = GameDisplay::open();
  ASSERT_TRUE(screen);
  const auto window = (*screen)->find_game_window(game.pid());
  ASSERT_TRUE(window);
  // Each start races the window's drawing; a draw that lands while the
  // capture sets up is one it still wakes for, however many came before.
  for (int start = 0; start < 200; ++start) {
    auto frames = (*screen)->capture(*window);
    ASSERT_TRUE(frames) << frames.error().display();
    ASSERT_TRUE(eventually([&] { return (*frames)->wait_for_change(50ms) == FrameChange::Drawn; }))
        << "start " << start;
  }
}

TEST(WindowCapture, ScreenshotsAtTheirSizes) {
  struct Case {
    std::string size;
    int image_w, image_h, thumb_w, thumb_h;
  };
  const std::vector<Case> cases = {{"2600x400", 2560, 393, 640, 98},
                                   {"600x400", 600, 400, 600, 400}};
  DesktopSession desktop(testing::desktop_options(false, "2800x900x24"));
  DisplayOf display(desktop);
  testing::TestApp app(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    FakeWindow game(desktop, testing::window_options(c.size, 10));
    ASSERT_TRUE(testing::wait_for_window(game.pid()));
    Memory memory;
    memory.id = "shot-" + c.size;
    memory.at = unix_time_ms();
    auto saved = capture_screenshot(memory, folders(*app.state), game.pid());
    ASSERT_TRUE(saved) << saved.error().display();
    ASSERT_TRUE(saved->image && saved->thumb);
    auto image = testing::jpeg_facts(testing::read_text(*saved->image));
    auto thumb = testing::jpeg_facts(testing::read_text(*saved->thumb));
    ASSERT_TRUE(image && thumb);
    EXPECT_EQ(image->width, c.image_w);
    EXPECT_EQ(image->height, c.image_h);
    EXPECT_EQ(thumb->width, c.thumb_w);
    EXPECT_EQ(thumb->height, c.thumb_h);
  }
  // No such game: the memory is kept without pictures.
  Memory lonely;
  lonely.id = "no-window";
  auto saved = capture_screenshot(lonely, folders(*app.state), 999'999);
  ASSERT_TRUE(saved);
  EXPECT_FALSE(saved->image);
  EXPECT_TRUE(fs::exists(memories_dir(folders(*app.state)) / "no-window.json"));
}

TEST(WindowCapture, AWaylandOnlySessionHasNoCapture) {
  const char* old = std::getenv("DISPLAY");
  const std::string kept = old ? old : "";
  ::unsetenv("DISPLAY");
  ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  auto opened = GameDisplay::open();
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().display(), "Capture needs an X11 session (or XWayland).");
  EXPECT_EQ(grab_game_window(std::uint32_t(::getpid()), 100ms).outcome, GrabOutcome::NoWindow);
  ::unsetenv("WAYLAND_DISPLAY");
  if (old) ::setenv("DISPLAY", kept.c_str(), 1);
}

// A recorder on a test folder, its thread running until the test ends.
struct Recorder {
  explicit Recorder(const fs::path& folder, std::uint32_t pid) {
    fs::create_directories(folder);
    recorder->folder = folder;
    recorder->before_ms = 20000;
    recorder->after_ms = 10000;
    thread = std::thread([r = recorder, pid] { record_clips(*r, pid); });
  }
  ~Recorder() { stop(); }
  void stop() {
    recorder->stop = true;
    if (thread.joinable()) thread.join();
  }
  std::deque<ClipSegment> segments() const {
    return recorder->segments.with_locked([](const auto& q) { return q; });
  }
  // Until the listed segments satisfy `done`.
  template <class Done>
  bool wait_until(Done done) const {
    return eventually([&] { return done(segments()); });
  }
  std::shared_ptr<ClipRecorder> recorder = std::make_shared<ClipRecorder>();
  std::thread thread;
};

auto listed(std::size_t n) {
  return [n](const std::deque<ClipSegment>& q) { return q.size() >= n; };
}

constexpr std::int64_t kFrameMs = 33;  // what a segment's end adds to its last frame

TEST(ClipRecording, TwoSecondSegmentsWithASampleEvery31MsOrEveryDrawnFrame) {
  DesktopSession desktop(testing::desktop_options(false));
  DisplayOf display(desktop);
  testing::TempDir dir;
  FakeWindow fast(desktop, testing::window_options("320x180", 60));
  FakeWindow slow(desktop, testing::window_options("240x136", 20));
  ASSERT_TRUE(testing::wait_for_window(fast.pid()) && testing::wait_for_window(slow.pid()));
  Recorder at60(dir / "fast", fast.pid()), at20(dir / "slow", slow.pid());
  // Two segments each that their 2 s ended; the stop finishes a third.
  ASSERT_TRUE(at60.wait_until(listed(2)) && at20.wait_until(listed(2)));
  at60.stop();
  at20.stop();

  // How many samples a second a window gets is the machine's to say
  // (bench/capture_bench measures it). What holds however busy it is: no
  // sample comes within 31 ms of the one before, and none shows a frame
  // the window hadn't drawn since then.
  const std::pair<const Recorder*, VideoSize> cases[] = {{&at60, {320, 180}}, {&at20, {240, 136}}};
  for (const auto& [r, size] : cases) {
    const auto segments = r->segments();
    ASSERT_GE(segments.size(), 3u);
    for (std::size_t i = 0; i < segments.size(); ++i) {
      const ClipSegment& s = segments[i];
      EXPECT_EQ(s.path.filename(), fmt::format("segment-{}.mp4", i + 1));
      EXPECT_EQ((VideoSize{s.width, s.height}), size);
      if (i + 1 < segments.size()) {
        // Each ends with the last frame before 2000 ms, and the next starts
        // with the frame at or after it.
        EXPECT_LT(s.end_ms - kFrameMs - s.start_ms, 2000) << s.path;
        EXPECT_GE(segments[i + 1].start_ms - s.start_ms, 2000) << s.path;
      }
    }
    const ClipSegment& first = segments.front();
    const auto probed = testing::probe_clip(first.path);
    ASSERT_TRUE(probed.opened);
    EXPECT_EQ(probed.profile, 77);
    EXPECT_EQ(probed.decode_errors, 0);
    ASSERT_GE(probed.frames.size(), 2u);
    EXPECT_NEAR(probed.frames.back().seconds * 1000, first.end_ms - kFrameMs - first.start_ms, 1);
    for (std::size_t i = 1; i < probed.frames.size(); ++i) {
      EXPECT_GT(probed.frames[i].number, probed.frames[i - 1].number);
      EXPECT_EQ(probed.frames[i].pts, probed.frames[i].dts);
      // Stamped with its own time: at least 31 ms after the one before.
      EXPECT_GE(probed.frames[i].seconds - probed.frames[i - 1].seconds, 0.0305);
    }
  }
}

TEST(ClipRecording, AResizeOrAMinimisedWindowFinishesTheSegment) {
  DesktopSession desktop;
  DisplayOf display(desktop);
  testing::TempDir dir;
  FakeWindow game(desktop, testing::window_options("320x180", 30, "480x270"));
  ASSERT_TRUE(testing::wait_for_window(game.pid()));
  auto screen = GameDisplay::open();
  ASSERT_TRUE(screen);
  const auto window = (*screen)->find_game_window(game.pid());
  ASSERT_TRUE(window);
  auto shows = [&](auto wanted) {
    return eventually([&] { return wanted((*screen)->look(*window)); });
  };
  Recorder r(dir / "clips", game.pid());

  // A segment of the first size is done before the resize, one of the new
  // size after it.
  ASSERT_TRUE(r.wait_until(listed(1)));
  const std::int64_t resized_at = unix_time_ms();
  game.resize();
  ASSERT_TRUE(r.wait_until([](const auto& q) { return q.back().width == 480; }));

  // Minimised, the window is let go of once the recorder sees it so, and
  // what it recorded until then is listed; restored, it is recorded again.
  ASSERT_TRUE(testing::wait_for_capture(true));
  game.toggle_iconic();
  ASSERT_TRUE(shows([](const WindowLook& l) { return l.state == WindowState::Minimised; }));
  ASSERT_TRUE(testing::wait_for_capture(false));
  const std::size_t before_restore = r.segments().size();
  const std::int64_t restored_at = unix_time_ms();
  game.toggle_iconic();
  ASSERT_TRUE(r.wait_until([&](const auto& q) {
    return q.size() > before_restore && q.back().start_ms >= restored_at;
  }));
  r.stop();

  const auto segments = r.segments();
  // Numbered across the captures, never reused, and none left unfinished.
  for (std::size_t i = 0; i < segments.size(); ++i) {
    EXPECT_EQ(segments[i].path.filename(), fmt::format("segment-{}.mp4", i + 1));
    EXPECT_EQ(testing::probe_clip(segments[i].path).decode_errors, 0);
  }
  // The resize ends the segment of the old size: those before it are all
  // 320 x 180, those from the first after it 480 x 270.
  const auto resized = std::find_if(segments.begin(), segments.end(),
                                    [](const ClipSegment& s) { return s.width == 480; });
  ASSERT_NE(resized, segments.begin());
  EXPECT_GE(resized->start_ms, resized_at);
  for (auto s = segments.begin(); s != segments.end(); ++s) {
    const VideoSize want = s < resized ? VideoSize{320, 180} : VideoSize{480, 270};
    EXPECT_EQ((VideoSize{s->width, s->height}), want) << s->path;
  }
  // The restore starts a new segment after those listed while minimised.
  EXPECT_GE(segments[before_restore].start_ms, restored_at);
  EXPECT_LT(segments[before_restore - 1].end_ms - kFrameMs, restored_at);
}

TEST(ClipRecording, ExitStopsEveryRecorderWithinASecondAndTheFolderGoesWithTheLastHandle) {
  DesktopSession desktop(testing::desktop_options(false));
  DisplayOf display(desktop);
  FakeWindow game(desktop, testing::window_options("320x180", 30));
  ASSERT_TRUE(testing::wait_for_window(game.pid()));
  testing::TestApp app(false);
  Settings settings = default_settings();
  settings.memories = settings.clips = true;
  GameSession session;
  session.instance.id = "exit-test";
  session.pid = game.pid();
  auto live = std::make_shared<ClipRecorders>();
  auto handle = start_clip_recorder(folders(*app.state), session, settings, live);
  ASSERT_TRUE(handle);
  const fs::path folder = handle->folder;
  EXPECT_EQ(folder,
            app.state->data_dir / "cache" / "clips" / fmt::format("exit-test-{}", game.pid()));
  // Another start's sweep, however late its cut-off, leaves the folder of a
  // recorder that lives.
  remove_abandoned_clip_folders(app.state->data_dir / "cache" / "clips",
                                std::chrono::system_clock::now() + 1h);
  EXPECT_TRUE(fs::exists(folder / std::string(kRecorderLock)));
  EXPECT_TRUE(
      eventually([&] { return !handle->segments.with_locked([](auto& q) { return q.empty(); }); }));

  // The exit's stop reaches the recorder, whose thread then ends; how soon
  // is the machine's to say.
  EXPECT_TRUE(live->stop_all(1min));
  EXPECT_TRUE(fs::exists(folder));  // a cut may still read it
  handle.reset();
  EXPECT_FALSE(fs::exists(folder));

  // A recorder whose thread doesn't end holds the exit up a second, no
  // more.
  ClipRecorders stuck;
  auto stalled = std::make_shared<ClipRecorder>();
  stuck.started(stalled);
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(stuck.stop_all(1000ms));
  const auto waited = std::chrono::steady_clock::now() - before;
  EXPECT_TRUE(stalled->stop.load());
  EXPECT_GE(waited, 1000ms);
  EXPECT_LT(waited, 5s);  // a wait that ignored its deadline would never end

  settings.clips = false;
  EXPECT_EQ(start_clip_recorder(folders(*app.state), session, settings, live), nullptr);
}

}  // namespace
}  // namespace quarn
