#pragma once
// The rolling recording of one running game: the recorder thread writes
// 2-second segments of the game window into its own folder and lists the
// finished ones; the clip cutter reads that list. Shared by reference count
// between the thread, the launch's handle and every pending cut.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "capture/clip_rules.hpp"
#include "platform/file_lock.hpp"
#include "util/guarded.hpp"

namespace quarn {

// The lock file in each recorder's folder, held while the recorder lives:
// another start tells by it a folder still recording from one a killed run
// left.
inline constexpr std::string_view kRecorderLock = "recording.lock";

struct ClipRecorder {
  std::filesystem::path folder;
  std::optional<HeldLock> lock;  // on folder / kRecorderLock
  std::int64_t before_ms = 0;
  std::int64_t after_ms = 0;
  std::uint32_t target_height = 720;
  std::uint32_t bit_rate = 6'000'000;
  Guarded<std::deque<ClipSegment>> segments;
  std::atomic<bool> stop{false};

  // Deletes the folder with every segment in it, errors ignored.
  ~ClipRecorder();
};

// What the launch hands on: while any copy lives the recorder records; the
// last copy's release sets `stop` and lets go of the recorder, which goes
// with its folder once the thread has let go too.
using ClipRecorderHandle = std::shared_ptr<ClipRecorder>;
ClipRecorderHandle make_clip_recorder_handle(std::shared_ptr<ClipRecorder> recorder);

// Appends a finished segment and deletes the segments (files too) that have
// ended too long before `now` to be in any clip. Any thread; takes the
// segments lock.
void push_segment(ClipRecorder& recorder, ClipSegment segment, std::int64_t now);

// At start: removes the recorder folders in `clips` (cache/clips of the app
// data folder) whose recorder is gone, those without a lock file included,
// when older than `before`; a folder whose lock is held records a game of
// another copy of the program, and stays. Never fails; blocks on the disk.
void remove_abandoned_clip_folders(const std::filesystem::path& clips,
                                   std::chrono::system_clock::time_point before);

// The recorder threads of this run, so that the program's exit can stop them
// before its statics go.
class ClipRecorders {
 public:
  // Counts a thread about to run `recorder`; its end calls finished().
  void started(const std::shared_ptr<ClipRecorder>& recorder);
  void finished();
  // Sets every live recorder's `stop` and waits at most `deadline` for their
  // threads to end. True when they all did.
  bool stop_all(std::chrono::milliseconds deadline);

 private:
  std::mutex m_;
  std::condition_variable ended_;
  std::vector<std::weak_ptr<ClipRecorder>> live_;
  int running_ = 0;
};

}  // namespace quarn
