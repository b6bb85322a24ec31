#pragma once
// Finding a process's top-level window on an X server, and how it looks now.

#include <cstdint>
#include <optional>

#include "platform/linux/x11_display.hpp"
#include "platform/window_capture.hpp"

namespace quarn {

// The top-level windows a desktop shows: the window manager's client list,
// else the windows that carry WM_STATE among the root's children and
// grandchildren, else (no window manager) the root's children.
std::vector<xcb_window_t> top_level_windows(const X11Display& display);

// Of those, the largest shown or minimised one without an owner whose
// client is `pid` by the server's own record (XRes); _NET_WM_PID, which any
// client can set, counts only for a client the server can't name (a remote
// one, or a server without XRes). The first of equal sizes wins.
std::optional<xcb_window_t> find_pid_window(const X11Display& display, std::uint32_t pid);

WindowLook look_at(const X11Display& display, xcb_window_t window);

}  // namespace quarn
