#pragma once
// The frames of one window: redirected off-screen with Composite, so an
// obscured window still gives its own pixels, read through MIT-SHM where the
// server shares memory with us, woken by Damage where the server reports it.

#include <memory>

#include "platform/linux/x11_display.hpp"
#include "platform/window_capture.hpp"

namespace quarn {

Result<std::unique_ptr<WindowFrames>> start_window_frames(const X11Display& display,
                                                          xcb_window_t window);

}  // namespace quarn
