/*
 * Polls the recorder's list until the clip's end is recorded, copies the chosen segments out, then
 * joins them and applies the space rule on the blocking pool. The handle is held by value
 * throughout, which keeps the recorder, and with it the folder of the segments being joined, alive
 * until the cut returns.
 */
#include "capture/cut_clip.hpp"

#include <thread>

#include "memories/memories_folder.hpp"
#include "platform/folders.hpp"
#include "platform/video.hpp"
#include "state/settings_store.hpp"
#include "tasks/runtime.hpp"
#include "util/clock.hpp"

namespace quarn {

namespace {

constexpr std::uint64_t kMiB = 1'048'576;

bool recorded_past(const ClipRecorder& r, std::int64_t end) {
  return r.segments.with_locked([&](const std::deque<ClipSegment>& queue) {
    for (const ClipSegment& s : queue)
      if (s.end_ms >= end) return true;
    return false;
  });
}

}  // namespace

void enforce_clip_budget(const std::filesystem::path& folder, std::uint64_t limit_bytes) {
  for (const std::string& clip : clips_over_budget(list_memory_records(folder), limit_bytes))
    (void)remove_entry(clip);
}

std::optional<Memory> cut_clip(const std::string& id, ClipRecorderHandle recorder,
                               const Folders& folders, Runtime& runtime, std::int64_t at,
                               CutOptions options) {
  if (!recorder) return std::nullopt;
  const std::filesystem::path folder = memories_dir(folders);
  const std::int64_t end = at + recorder->after_ms;
  // Counted from now and not from `at`: with 3000 after and the default grace, the wait lasts
  // about 14 s at most. Running out is no failure; the cut goes on with what is listed.
  const std::int64_t deadline = unix_time_ms() + recorder->after_ms + options.grace.count();
  while (!recorded_past(*recorder, end) && unix_time_ms() <= deadline)
    std::this_thread::sleep_for(options.poll);

  // Copies the run under the lock, so the recorder can go on appending during the join.
  const std::vector<ClipSegment> run =
      recorder->segments.with_locked([&](const std::deque<ClipSegment>& queue) {
        return choose_segments(queue, at, recorder->before_ms, recorder->after_ms);
      });
  if (run.empty()) return std::nullopt;
  std::vector<RemuxPiece> pieces;
  for (const ClipSegment& s : run) pieces.push_back({s.path, s.start_ms});

  auto joined = runtime.run_blocking([&]() -> bool {
    (void)make_dirs(folder);
    if (!remux_segments(pieces, end, folder / (id + ".mp4"))) return false;
    const std::uint64_t limit = std::uint64_t{clone_settings(folders).clips_max_mb} * kMiB;
    enforce_clip_budget(folder, limit);
    return true;
  });
  if (!joined || !*joined) return std::nullopt;
  // Read only after the space rule ran, since that may have deleted the clip just made.
  auto memory = find_memory(folder, id);
  if (!memory || !memory->clip) return std::nullopt;
  return std::move(*memory);
}

}  // namespace quarn
