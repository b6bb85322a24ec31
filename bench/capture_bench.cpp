// The capture's costs on a test desktop (Xvfb):
//  - the recorder on a 1280×720 window drawn at 60 fps, against ffmpeg's
//    x11grab of the same area with libx264 veryfast at 30 fps (target: CPU
//    time within 1.2×, no gap over 100 ms between samples; peak RSS shown);
//  - joining a 30 s clip from its segments, against ffmpeg's concat demuxer
//    with stream copy (target: within 1.5× and under 200 ms);
//  - a screenshot of a 2560×1440 window: the grab, both scalings and both
//    JPEGs (target: under 150 ms).
//
//   capture_bench [--seconds 60] [--only recorder|cut|screenshot]
// Needs ffmpeg on PATH (bench/run_capture_bench.sh installs it).

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "bench_memory.hpp"
#include "bench_timing.hpp"
#include "capture/clip_recorder.hpp"
#include "capture/downscale.hpp"
#include "capture/jpeg.hpp"
#include "capture/record_clips.hpp"
#include "capture/screenshot.hpp"
#include "platform/video.hpp"
#include "platform/window_capture.hpp"
#include "support/clip_probe.hpp"
#include "support/fake_window.hpp"
#include "support/temp_dir.hpp"
#include "util/clock.hpp"

namespace quarn::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// User and system time together, in seconds: 1 s 500000 µs of user time and 250000 µs of system
// time give 1.75.
double cpu_seconds(const rusage& r) {
  return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// Covers all threads of this process, those already joined included, but no child processes. So
// the recorder's thread is counted, and the window drawn under its own pid is not.
double own_cpu_seconds() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return cpu_seconds(r);
}

// Runs a program to its end and gives its CPU time; its output is dropped.
double child_cpu_seconds(std::vector<std::string> args, const std::vector<std::string>& env) {
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The strings are all in place before any pointer to them is taken, because a growing vector
  // would move them and leave `envp` pointing at freed memory. Both pointer lists end with a null,
  // as posix_spawnp needs.
  std::vector<std::string> all;
  for (char** e = environ; *e; ++e) all.emplace_back(*e);
  all.insert(all.end(), env.begin(), env.end());
  for (auto& e : all) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) std::exit(1);
  int status = 0;
  rusage r{};
  // wait4 gives the usage of this one child, where getrusage(RUSAGE_CHILDREN) would add up all the
  // children waited for so far.
  wait4(pid, &status, 0, &r);
  posix_spawn_file_actions_destroy(&fa);
  // A failed program would give a meaningless ratio, so it ends the benchmark.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", args[0].c_str());
    std::exit(1);
  }
  return cpu_seconds(r);
}

// Gives the part after "DISPLAY=", which is 8 characters long: "DISPLAY=:99" becomes ":99". Empty
// when the desktop sets no display.
std::string display_of(const testing::DesktopSession& d) {
  for (const auto& e : d.env())
    if (e.starts_with("DISPLAY=")) return e.substr(8);
  return {};
}

// Records a moving window for the given time, measures the process's CPU time and peak memory,
// then looks for gaps in the samples it saved. ffmpeg then grabs the same display for as long, and
// the two are compared.
void recorder_cost(int seconds) {
  // The screen is exactly as large as the window, so ffmpeg's grab from +0,0 below covers the same
  // area as the recorder.
  testing::DesktopSession desktop(testing::desktop_options(false, "1280x720x24"));
  testing::DisplayOf display(desktop);
  testing::FakeWindow game(desktop, testing::window_options("1280x720", 60));
  if (!testing::wait_for_window(game.pid())) std::exit(1);
  testing::TempDir dir;
  auto recorder = std::make_shared<ClipRecorder>();
  recorder->folder = dir / "clips";
  fs::create_directories(recorder->folder);
  // An hour on each side, far longer than the default run. Gaps are looked for in all the segments
  // after the recording, so none may be dropped on the way.
  recorder->before_ms = recorder->after_ms = 3'600'000;  // keep every segment
  // The screenshot and cut measurements may have run earlier in this process, and their peak would
  // otherwise be reported as the recorder's.
  reset_peak();
  const double cpu_before = own_cpu_seconds();
  // The thread holds its own share of the recorder and a copy of the pid. This thread only sleeps
  // meanwhile, so the CPU time measured is the recorder's.
  std::thread thread([recorder, pid = game.pid()] { record_clips(*recorder, pid); });
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  recorder->stop = true;
  // The CPU time is read after the join, so it includes what the recorder does to finish once it
  // is told to stop.
  thread.join();
  const double ours = own_cpu_seconds() - cpu_before;
  // Read before the clips are probed, since the probing would add its own memory to the peak.
  const long peak_kib = status_kib("VmHWM");

  // The largest gap between samples, from each segment's start and its
  // samples' own times.
  double worst_gap = 0, worst_across = 0, last = -1;
  // How many frames the window drew across the largest gap: about one when
  // the window itself stalled, many when the recorder did.
  std::uint32_t last_number = 0, drawn_in_gap = 0;
  std::size_t samples = 0;
  // Copies the list out under its lock, so the slow probing below runs without holding it.
  const auto segments = recorder->segments.with_locked([](const auto& q) { return q; });
  for (const ClipSegment& s : segments) {
    bool first = true;
    for (const auto& f : testing::probe_clip(s.path).frames) {
      // Puts each sample on one common clock: a segment starting at 2000 ms with a frame at 0.033
      // s gives 2033 ms. If the last sample of the segment before was at 1995 ms, the gap between
      // segments is 38 ms.
      const double t = s.start_ms + f.seconds * 1000;
      // Has to come before `worst` is raised below, or a new largest gap would no longer compare
      // as larger. The very first sample has none before it, which the -1 in `last` marks.
      if (last >= 0 && t - last > std::max(worst_gap, worst_across))
        drawn_in_gap = f.number - last_number;
      // The first frame of a segment is measured against the last frame of the segment before, so
      // its gap counts as one between segments. The other frames count as inside.
      double& worst = first ? worst_across : worst_gap;
      if (last >= 0) worst = std::max(worst, t - last);
      last = t;
      last_number = f.number;
      first = false;
      ++samples;
    }
  }
  std::printf(
      "largest gap inside a segment %.0f ms, between segments %.0f ms; the window drew %u "
      "frames across the largest\n",
      worst_gap, worst_across, drawn_in_gap);
  // Joined only after the two figures were printed apart; the summary below gives the larger.
  worst_gap = std::max(worst_gap, worst_across);
  // Starts after the recorder's thread has ended, so the two don't compete for the CPU. The window
  // is still being drawn, as it was for the recorder.
  const double theirs = child_cpu_seconds({"ffmpeg",
                                           "-nostdin",
                                           "-y",
                                           "-f",
                                           "x11grab",
                                           "-framerate",
                                           "30",
                                           "-video_size",
                                           "1280x720",
                                           "-i",
                                           display_of(desktop) + "+0,0",
                                           "-t",
                                           std::to_string(seconds),
                                           "-c:v",
                                           "libx264",
                                           "-preset",
                                           "veryfast",
                                           "-b:v",
                                           "6M",
                                           "-pix_fmt",
                                           "yuv420p",
                                           "-profile:v",
                                           "main",
                                           "-bf",
                                           "0",
                                           (dir / "ffmpeg.mp4").string()},
                                          {});
  // ffmpeg stamps its grabs with the wall clock too: its own largest gap,
  // on the same machine at the same time, for comparison.
  double ffmpeg_gap = 0;
  // Read with the same probe as the recorder's segments, so both gaps are measured alike. With
  // fewer than two frames the gap stays 0.
  const auto grabbed = testing::probe_clip(dir / "ffmpeg.mp4").frames;
  for (std::size_t i = 1; i < grabbed.size(); ++i)
    ffmpeg_gap = std::max(ffmpeg_gap, (grabbed[i].seconds - grabbed[i - 1].seconds) * 1000);
  std::printf("ffmpeg's largest gap between samples: %.0f ms\n", ffmpeg_gap);
  std::printf(
      "recorder, 1280x720 at 60 fps for %d s: %.2f s CPU (%zu samples, %.1f a second, largest "
      "gap %.0f ms, peak RSS %.1f MiB); ffmpeg x11grab: %.2f s CPU; ratio %.2f (target <= 1.2, "
      "gap <= 100 ms)\n",
      seconds, ours, samples, samples / static_cast<double>(seconds), worst_gap, peak_kib / 1024.0,
      theirs, ours / theirs);
}

// BGRX frames of moving bars, as a game's picture changes.
void fill(std::vector<std::uint8_t>& px, VideoSize size, int frame) {
  for (std::uint32_t y = 0; y < size.height; ++y)
    for (std::uint32_t x = 0; x < size.width; ++x) {
      // Four bytes a pixel, rows without padding, so `px` must hold width × height × 4 bytes. The
      // index is worked out in size_t.
      std::uint8_t* p = &px[(std::size_t{y} * size.width + x) * 4];
      // Slanted bars 64 pixels wide in eight colours, moving 8 pixels a frame. At x 100, y 40,
      // frame 2 the sum is 100 + 10 + 16 = 126, which is bar 1 and sets only blue high; at frame 3
      // it is 134, bar 2, which sets only green high.
      const std::uint32_t bar = ((x + y / 4 + static_cast<std::uint32_t>(frame) * 8) / 64) % 8;
      p[0] = bar & 1 ? 220 : 40;
      p[1] = bar & 2 ? 220 : 40;
      p[2] = bar & 4 ? 220 : 40;
    }
}

// Makes 15 segments of 2 s with the recorder's own writer, then times joining them with
// remux_segments and with ffmpeg. Making them is not timed.
void cut_cost() {
  testing::TempDir dir;
  const VideoSize size{1280, 720};
  auto picture = YuvPicture::make(size);
  // Source, region and target have the same size, so nothing is scaled and the conversion to YUV
  // is what remains.
  auto scaler = FrameScaler::make(size, {0, 0, size.width, size.height}, size);
  if (!picture || !scaler) std::exit(1);
  std::vector<std::uint8_t> px(std::size_t{size.width} * size.height * 4);
  std::vector<RemuxPiece> pieces;
  std::string list;
  const std::int64_t t0 = unix_time_ms();
  for (int s = 0; s < 15; ++s) {
    const fs::path file = dir / ("segment-" + std::to_string(s + 1) + ".mp4");
    auto writer = SegmentWriter::create(file, {size, 6'000'000});
    if (!writer) std::exit(1);
    for (int f = 0; f < 60; ++f) {
      // The frame number runs on across segments, so the bars don't jump back at a cut: frame 5 of
      // the third segment is number 125.
      fill(px, size, s * 60 + f);
      // Times are milliseconds from the segment's own start, at 30 frames a second. Multiplying
      // before dividing keeps the rounding from adding up: frame 59 lands at 1966 ms, where 59
      // steps of a rounded 33 ms would give 1947.
      if (!(*scaler)->convert(px.data(), size.width * 4, **picture) ||
          !(*writer)->write(**picture, f * 2000 / 60))
        std::exit(1);
    }
    if (!(*writer)->finish()) std::exit(1);
    // Pieces follow each other 2 s apart. The last starts at 28 s, so the end of 30 s passed to
    // remux_segments takes in all 15.
    pieces.push_back({file, t0 + s * 2000});
    // One line for each file, as ffmpeg's concat demuxer reads them. The paths are absolute, which
    // is why `-safe 0` is passed below.
    list += "file '" + file.string() + "'\n";
  }
  std::ofstream(dir / "list.txt") << list;
  const fs::path out = dir / "clip.mp4";
  const Timing ours = time_it(
      [&] {
        if (!remux_segments(pieces, t0 + 30'000, out)) std::exit(1);
      },
      9);
  // This includes starting the ffmpeg process, while our join runs inside this one.
  const Timing theirs = time_it(
      [&] {
        run_program({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "concat", "-safe", "0",
                     "-i", (dir / "list.txt").string(), "-c", "copy",
                     (dir / "ffmpeg.mp4").string()});
      },
      9);
  std::printf(
      "cut of a 30 s clip (15 segments, %.1f MiB): median %.1f ms (best %.1f); ffmpeg concat "
      "copy: median %.1f ms; ratio %.2f (target <= 1.5 and under 200 ms)\n",
      fs::file_size(out) / 1048576.0, ours.median, ours.best, theirs.median,
      ours.median / theirs.median);
}

// Times a grab with its pictures and JPEGs first, then a grab saved to disk.
void screenshot_cost() {
  testing::DesktopSession desktop(testing::desktop_options(false, "2560x1440x24"));
  testing::DisplayOf display(desktop);
  testing::FakeWindow game(desktop, testing::window_options("2560x1440", 30));
  if (!testing::wait_for_window(game.pid())) std::exit(1);
  testing::TempDir dir;
  // These add up over all the calls, the warm-up included. time_it makes one warm-up and nine
  // timed runs, hence the division by 10 in the report.
  double grab_ms = 0, picture_ms = 0;
  int n = 0;
  const Timing whole = time_it(
      [&] {
        auto t = Clock::now();
        const Grab grab = grab_game_window(game.pid(), 1500ms);
        if (grab.outcome != GrabOutcome::Taken) std::exit(1);
        grab_ms += ms_since(t);
        t = Clock::now();
        const Picture image = downscale_rgba(grab.picture, 2560);
        // The thumbnail is made from the already scaled image, not from the grab.
        const Picture thumb = downscale_rgba(image, 640);
        if (!encode_jpeg(image, 90, ChromaSampling::Full) ||
            !encode_jpeg(thumb, 82, ChromaSampling::Half))
          std::exit(1);
        picture_ms += ms_since(t);
        ++n;
      },
      9);
  // The same with the files and the record written and flushed, as a
  // memory's save does.
  const Timing saved = time_it(
      [&] {
        const Grab grab = grab_game_window(game.pid(), 1500ms);
        Memory m;
        // `n` stands at 10 after the runs above and goes on from there, so the six saves get the
        // ids shot-10 to shot-15 and none reuses another's.
        m.id = "shot-" + std::to_string(n++);
        if (!save_screenshot(dir.path(), m, &grab.picture)) std::exit(1);
      },
      5);
  std::printf(
      "screenshot of 2560x1440: grab, two scalings and two JPEGs median %.1f ms (best %.1f; "
      "grab %.1f ms and pictures %.1f ms on average; target under 150 ms); with the files "
      "written and flushed: median %.1f ms\n",
      whole.median, whole.best, grab_ms / 10, picture_ms / 10, saved.median);
}

}  // namespace
}  // namespace quarn::bench

int main(int argc, char** argv) {
  int seconds = 60;
  std::string only;
  // Options come in pairs of name and value, so the step is 2, and a last name without a value is
  // passed over.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--seconds")) seconds = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--only")) only = argv[i + 1];
  }
  // Without `--only` all three run, the long recording last. A name that matches none of them runs
  // nothing.
  if (only.empty() || only == "screenshot") quarn::bench::screenshot_cost();
  if (only.empty() || only == "cut") quarn::bench::cut_cost();
  if (only.empty() || only == "recorder") quarn::bench::recorder_cost(seconds);
}
