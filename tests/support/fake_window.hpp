#pragma once
// The stand-in game window (quarn-fake-window) on a test desktop, and the
// test process pointed at that desktop's display for in-process grabs.

#include <signal.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.hpp"
#include "support/desktop_session.hpp"

namespace quarn::testing {

struct FakeWindowOptions {
  std::string size = "320x180";
  std::string resize;  // the size USR1 switches to
  int fps = 60;
  long claim_pid = -1;  // another process's pid to put in _NET_WM_PID
};

class FakeWindow {
 public:
  FakeWindow(const DesktopSession& desktop, const FakeWindowOptions& options);
  std::uint32_t pid() const { return static_cast<std::uint32_t>(process_.pid()); }
  void resize() const { ::kill(process_.pid(), SIGUSR1); }
  void toggle_iconic() const { ::kill(process_.pid(), SIGUSR2); }
  void toggle_mapped() const { ::kill(process_.pid(), SIGHUP); }

 private:
  ChildProcess process_;
};

inline FakeWindowOptions window_options(std::string size, int fps = 60, std::string resize = "",
                                        long claim_pid = -1) {
  FakeWindowOptions o;
  o.size = std::move(size);
  o.fps = fps;
  o.resize = std::move(resize);
  o.claim_pid = claim_pid;
  return o;
}

inline DesktopOptions desktop_options(bool window_manager, std::string screen = "1600x1000x24") {
  DesktopOptions o;
  o.window_manager = window_manager;
  o.screen = std::move(screen);
  return o;
}

// quarn-fake-window's command line for those options.
std::vector<std::string> fake_window_argv(const FakeWindowOptions& options);

// Sets DISPLAY (and clears WAYLAND_DISPLAY) of this process to the
// desktop's for as long as it lives.
class DisplayOf {
 public:
  explicit DisplayOf(const DesktopSession& desktop);
  ~DisplayOf();

 private:
  std::string old_display_, old_wayland_;
  bool had_display_ = false, had_wayland_ = false;
};

// Asks `holds` again and again until it is true, for a minute at most: what
// comes at all comes long before that on the busiest machine.
template <class Holds>
bool eventually(Holds holds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Waits (a minute at most) for the window of `pid` to be found on this
// process's display.
bool wait_for_window(std::uint32_t pid);

// Waits (a minute at most) until a capture runs on this process's display,
// or until none does: a capture watches its window's damage, and nothing
// else on a test's display does.
bool wait_for_capture(bool running);

}  // namespace quarn::testing
