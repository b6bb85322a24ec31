#pragma once
// The recorder thread's body and its start at a game's launch.

#include <cstdint>
#include <memory>

#include "capture/clip_recorder.hpp"

namespace quarn {

struct Folders;
struct GameSession;
struct Settings;

// Records the window of `pid` into 2-second segments until `stop`: it
// looks for the window every second (every half second while it is
// minimised), records while it is shown, and starts a new capture after a
// resize or a restore; a failure waits 2 s and looks again. Returns at once
// without a display or an H.264 encoder. Silent: it reports nothing.
void record_clips(ClipRecorder& recorder, std::uint32_t pid);

// With the settings' memories and clips both on: a fresh segment folder
// ("cache/clips/{instance}-{pid}" of the app data folder) whose lock file
// the recorder holds while it lives, a recorder with
// the settings' length and quality, and its thread "Quarn clips", never
// joined but counted in `live`. Null when they're off or the folder can't
// be made. Any thread; blocks on the disk for the folder.
ClipRecorderHandle start_clip_recorder(const Folders& folders, const GameSession& session,
                                       const Settings& settings,
                                       std::shared_ptr<ClipRecorders> live);

}  // namespace quarn
