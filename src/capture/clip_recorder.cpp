/*
 * Manages the life of clip recorders: their folders, their queues of segments and their shutdown.
 * Stopping is a request made through each recorder's `stop` flag, while ClipRecorders counts the
 * running ones so that stop_all can wait for them to end.
 */
#include "capture/clip_recorder.hpp"

#include <algorithm>

#include "platform/folders.hpp"

namespace quarn {

ClipRecorder::~ClipRecorder() {
  // The lock goes last, once the folder is gone.
  (void)remove_tree(folder);
}

void remove_abandoned_clip_folders(const std::filesystem::path& clips,
                                   std::chrono::system_clock::time_point before) {
  remove_abandoned_folders(
      clips, [](std::string_view) { return true; }, kRecorderLock, Unlocked::Goes, before);
}

ClipRecorderHandle make_clip_recorder_handle(std::shared_ptr<ClipRecorder> recorder) {
  ClipRecorder* raw = recorder.get();
  return ClipRecorderHandle(raw, [own = std::move(recorder)](ClipRecorder* r) mutable {
    // Set before the share is dropped, as other owners may keep the recorder alive and need to see
    // the flag.
    r->stop.store(true);
    own.reset();
  });
}

void push_segment(ClipRecorder& recorder, ClipSegment segment, std::int64_t now) {
  std::vector<std::filesystem::path> old;
  recorder.segments.with_locked([&](std::deque<ClipSegment>& queue) {
    queue.push_back(std::move(segment));
    const std::size_t n = segments_to_trim(queue, now, recorder.before_ms, recorder.after_ms);
    for (std::size_t i = 0; i < n; ++i) {
      old.push_back(std::move(queue.front().path));
      queue.pop_front();
    }
  });
  // The files go after the lock, so a cut waiting on it isn't held up.
  for (const auto& file : old) (void)remove_entry(file);
}

void ClipRecorders::started(const std::shared_ptr<ClipRecorder>& recorder) {
  std::lock_guard lock(m_);
  // The list holds weak pointers and so keeps no recorder alive; dead entries are cleared here.
  std::erase_if(live_, [](const auto& w) { return w.expired(); });
  live_.push_back(recorder);
  ++running_;
}

// Must follow each started() exactly once, or the count never returns to zero and stop_all waits
// out its deadline.
void ClipRecorders::finished() {
  std::lock_guard lock(m_);
  --running_;
  ended_.notify_all();
}

bool ClipRecorders::stop_all(std::chrono::milliseconds deadline) {
  std::unique_lock lock(m_);
  for (const auto& w : live_)
    if (auto r = w.lock()) r->stop.store(true);
  // Waiting releases the mutex, which lets finished() in; false means some were still running at
  // the deadline.
  return ended_.wait_for(lock, deadline, [this] { return running_ == 0; });
}

}  // namespace quarn
