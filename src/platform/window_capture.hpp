#pragma once
// One picture of a game window, found by the game's process id. The Linux
// build grabs from the X server (X11 or XWayland); a session without one
// finds no window. Any thread may call; each call blocks on the display
// server for at most its timeout and keeps no connection afterwards.

#include <chrono>
#include <cstdint>
#include <vector>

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

}  // namespace quarn
