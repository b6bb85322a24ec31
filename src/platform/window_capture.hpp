#pragma once
// One picture of a game window, found by the game's process id. The Linux
// build grabs from the X server (X11 or XWayland); a session without one
// finds no window. Any thread may call; each call blocks on the display
// server for at most its timeout and keeps no connection afterwards.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/video.hpp"
#include "util/error.hpp"

namespace quarn {

// width × height pixels of 4 bytes, blue, green, red, alpha, rows top to
// bottom without gaps.
struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bgra;
  bool operator==(const Picture&) const = default;
};

enum class GrabOutcome {
  Taken,      // the picture holds the window's client area, alpha 255
  NoWindow,   // no window of that process, or no display to look on
  Minimised,  // the window is there but can't be seen
  Failed,     // a grab step failed, or no frame within the timeout
};

struct Grab {
  GrabOutcome outcome = GrabOutcome::NoWindow;
  Picture picture;
};

// Finds the largest viewable top-level window of `pid` and grabs its client
// area, trying again every 10 ms for at most `timeout`.
Grab grab_game_window(std::uint32_t pid, std::chrono::milliseconds timeout);

// What the clip recorder uses: a connection to the display server of its
// own, the game's window found on it, and that window's frames one after
// another. Each object belongs to the thread that made it.

using WindowId = std::uint32_t;

enum class WindowState {
  Shown,
  Minimised,
  Gone,  // destroyed, or taken off the screen
};

struct WindowLook {
  WindowState state = WindowState::Gone;
  VideoSize client;  // the client area, which is all a grab holds
};

enum class FrameChange {
  None,     // nothing new was drawn within the wait
  Drawn,    // new content to grab
  Resized,  // the window's size changed: the frames of this capture end
};

// One grab, valid until the next call on its WindowFrames. Pixels of 4 bytes
// (blue, green, red, one unused), rows `stride` bytes apart.
struct FrameView {
  const std::uint8_t* bgrx = nullptr;
  std::uint32_t stride = 0;
  VideoSize size;
};

class WindowFrames {
 public:
  virtual ~WindowFrames() = default;
  virtual VideoSize size() const = 0;
  // Waits at most `wait` for the window to draw (or about 16 ms where the
  // server can't tell). A change stays pending until grabbed.
  virtual FrameChange wait_for_change(std::chrono::milliseconds wait) = 0;
  virtual Result<FrameView> grab() = 0;
};

class GameDisplay {
 public:
  // Msg "Capture needs an X11 session (or XWayland)." in a Wayland session
  // without X (said once a run on standard error as well); Msg when no
  // display answers.
  static Result<std::unique_ptr<GameDisplay>> open();
  virtual ~GameDisplay() = default;
  // The largest shown or minimised top-level window whose client the
  // display server knows to be `pid`; the first of equal ones.
  virtual std::optional<WindowId> find_game_window(std::uint32_t pid) = 0;
  virtual WindowLook look(WindowId window) = 0;
  virtual Result<std::unique_ptr<WindowFrames>> capture(WindowId window) = 0;
};

}  // namespace quarn
