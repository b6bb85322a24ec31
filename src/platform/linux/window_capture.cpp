#include "platform/window_capture.hpp"

namespace quarn {

// Until the X11 grab lands no window is ever found, so a memory is kept
// without a picture.
Grab grab_game_window(std::uint32_t, std::chrono::milliseconds) {
  return {};
}

}  // namespace quarn
