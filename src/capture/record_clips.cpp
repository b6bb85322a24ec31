/*
 * Starts a recorder for a launched game and runs its thread. The thread looks for the window, and
 * each time it is shown makes a Recording that captures frames, scales and encodes them into
 * segment files, and hands each finished one to push_segment. A resize or a hidden window ends
 * that capture and the outer loop begins another, so the size stays fixed within a capture. `stop`
 * is polled in each loop and is the way to end the thread once it records.
 */
#include "capture/record_clips.hpp"

#include <fmt/format.h>

#include <thread>

#include "minecraft/launch/session.hpp"
#include "platform/folders.hpp"
#include "platform/this_process.hpp"
#include "platform/window_capture.hpp"
#include "state/folders.hpp"
#include "state/settings.hpp"
#include "util/clock.hpp"

namespace quarn {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kNoWindowWait{1000};
constexpr milliseconds kMinimisedWait{500};
constexpr milliseconds kFailureWait{2000};
constexpr milliseconds kWindowCheck{500};
constexpr milliseconds kChangeWait{50};
constexpr std::int64_t kMinFrameGapMs = 31;
constexpr std::int64_t kSegmentMs = 2000;
// The time given to a segment's last frame, so a segment of a single frame still has a length.
constexpr std::int64_t kFrameMs = 33;

// Sleeps `d` in short steps, returning early once `stop` is set.
void rest(const ClipRecorder& r, milliseconds d) {
  const auto until = std::chrono::steady_clock::now() + d;
  while (!r.stop.load() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::min(milliseconds(20), d));
}

struct OpenSegment {
  std::unique_ptr<SegmentWriter> writer;
  std::filesystem::path path;
  std::int64_t start = 0, end = 0;
};

enum class CaptureEnd { Ended, Failed };

// One capture at one size. The counter belongs to the caller and outlives it, so a later capture
// goes on numbering and doesn't write over segments already listed.
class Recording {
 public:
  Recording(ClipRecorder& r, std::uint64_t& counter) : r_(r), counter_(counter) {}

  // One capture of a shown window, until it's gone, minimised, resized or
  // `stop`.
  CaptureEnd run(GameDisplay& display, WindowId window) {
    auto frames = display.capture(window);
    if (!frames) return CaptureEnd::Failed;
    const VideoSize source = (*frames)->size();
    const VideoSize frame{std::max(source.width, 1u), std::max(source.height, 1u)};
    // An X grab holds the client area alone: no frame to take off.
    const CaptureRect crop = window_capture_rect(std::nullopt, frame.width, frame.height);
    size_ = output_size(crop, r_.target_height);
    auto scaler = FrameScaler::make(frame, crop, size_);
    auto picture = YuvPicture::make(size_);
    if (!scaler || !picture) return CaptureEnd::Failed;

    auto checked = std::chrono::steady_clock::now();
    std::int64_t last = 0;
    while (!r_.stop.load()) {
      if (std::chrono::steady_clock::now() - checked > kWindowCheck) {
        checked = std::chrono::steady_clock::now();
        if (display.look(window).state != WindowState::Shown) break;
      }
      // The short wait brings the loop back to `stop` and the window check even while the picture
      // stands still.
      const FrameChange change = (*frames)->wait_for_change(kChangeWait);
      if (change == FrameChange::Resized) break;
      if (change == FrameChange::None) continue;
      std::int64_t t = unix_time_ms();
      // At most one frame in 31 ms: a game drawing at 60 fps records at 30.
      if (t - last < kMinFrameGapMs) {
        // With the last frame at 1000 and a change at 1010 this sleeps 21 ms. The time is then
        // read again, because a sleep can run longer than asked.
        std::this_thread::sleep_for(milliseconds(kMinFrameGapMs - (t - last)));
        t = unix_time_ms();
      }
      auto grabbed = (*frames)->grab();
      if (!grabbed) {
        // A window that shrank under the grab ends the capture; anything
        // else is a failure.
        if ((*frames)->wait_for_change(milliseconds(0)) == FrameChange::Resized) break;
        return CaptureEnd::Failed;
      }
      last = t;
      if (!(*scaler)->convert(grabbed->bgrx, grabbed->stride, **picture) || !write(**picture, t))
        return CaptureEnd::Failed;
    }
    // A normal end still lists the segment begun, however short. The failure returns skip this,
    // and the caller abandons the segment instead.
    finish();
    return CaptureEnd::Ended;
  }

  // Drops an open segment unfinished: it never reaches the list.
  void abandon() { open_.reset(); }

 private:
  bool write(const YuvPicture& picture, std::int64_t p) {
    // A segment closes when a frame arrives 2 s or more after its start, and that frame opens the
    // next: with a start at 0, a frame at 1980 still belongs and one at 2010 begins a new file.
    // Frame times in a file count from its own start.
    if (open_ && p - open_->start >= kSegmentMs) finish();
    if (!open_) {
      OpenSegment s;
      s.path = r_.folder / fmt::format("segment-{}.mp4", ++counter_);
      auto writer = SegmentWriter::create(s.path, SegmentFormat{size_, r_.bit_rate});
      if (!writer) return false;
      s.writer = std::move(*writer);
      s.start = p;
      open_ = std::move(s);
    }
    if (!open_->writer->write(picture, p - open_->start)) return false;
    open_->end = p + kFrameMs;
    return true;
  }

  void finish() {
    if (!open_) return;
    OpenSegment s = std::move(*open_);
    // Emptied before the writer finishes, so a segment that fails to finish is dropped and the
    // next frame opens a new one. Listing comes last: the cutter must not find a file that is
    // still being written.
    open_.reset();
    if (!s.writer->finish()) return;
    push_segment(r_, ClipSegment{s.path, s.start, s.end, size_.width, size_.height},
                 unix_time_ms());
  }

  ClipRecorder& r_;
  std::uint64_t& counter_;
  VideoSize size_;
  std::optional<OpenSegment> open_;
};

}  // namespace

void record_clips(ClipRecorder& recorder, std::uint32_t pid) {
  if (!h264_encoder_available()) return;
  auto display = GameDisplay::open();
  if (!display) return;
  std::uint64_t counter = 0;
  while (!recorder.stop.load()) {
    auto window = (*display)->find_game_window(pid);
    if (!window) {
      rest(recorder, kNoWindowWait);
      continue;
    }
    const WindowState state = (*display)->look(*window).state;
    if (state != WindowState::Shown) {
      rest(recorder, state == WindowState::Minimised ? kMinimisedWait : kNoWindowWait);
      continue;
    }
    Recording recording(recorder, counter);
    // A capture that ended normally loops without a rest, so a resized window is recorded again at
    // once.
    if (recording.run(**display, *window) == CaptureEnd::Failed) {
      recording.abandon();
      rest(recorder, kFailureWait);
    }
  }
}

ClipRecorderHandle start_clip_recorder(const Folders& folders, const GameSession& session,
                                       const Settings& settings,
                                       std::shared_ptr<ClipRecorders> live) {
  if (!settings.memories || !settings.clips) return nullptr;
  auto recorder = std::make_shared<ClipRecorder>();
  const auto folder =
      folders.data_dir / "cache" / "clips" / fmt::format("{}-{}", session.instance.id, session.pid);
  (void)remove_tree(folder);
  if (!make_dirs(folder)) return nullptr;
  auto lock = HeldLock::take(folder / kRecorderLock, LockFile::Create);
  // Two ways to get no lock: the call failed, or it gave back no lock. Neither starts a recorder.
  if (!lock || !*lock) {
    (void)remove_tree(folder);
    return nullptr;
  }
  // Set only once the lock is held, because the recorder's destructor deletes the folder it names.
  recorder->folder = folder;
  recorder->lock = std::move(**lock);
  const ClipLength length = clip_length(settings.clip_seconds);
  recorder->before_ms = length.before_ms;
  recorder->after_ms = length.after_ms;
  const ClipQuality quality = clip_quality(settings.clip_quality);
  recorder->target_height = quality.target_height;
  recorder->bit_rate = quality.bit_rate;
  // Counted before the thread exists; otherwise the thread could report its end first, or stop_all
  // could miss it.
  if (live) live->started(recorder);
  std::thread([recorder, live, pid = session.pid]() mutable {
    name_this_thread("Quarn clips");
    record_clips(*recorder, pid);
    // Lets go before reporting the end. If this was the last reference, the folder is deleted
    // here, so a stop_all that waits for finished() waits for the deletion too.
    recorder.reset();
    if (live) live->finished();
  }).detach();
  // The thread keeps its own reference to the recorder, so releasing the handle sets `stop`
  // without pulling the recorder from under it.
  return make_clip_recorder_handle(std::move(recorder));
}

}  // namespace quarn
