#include "support/fake_window.hpp"

#include <cstdlib>
#include <thread>

#include "platform/window_capture.hpp"

namespace quarn::testing {

std::vector<std::string> fake_window_argv(const FakeWindowOptions& o) {
  std::vector<std::string> argv{QUARN_FAKE_WINDOW, "--size", o.size, "--fps",
                                std::to_string(o.fps)};
  if (!o.resize.empty()) argv.insert(argv.end(), {"--resize", o.resize});
  if (o.claim_pid >= 0) argv.insert(argv.end(), {"--claim-pid", std::to_string(o.claim_pid)});
  return argv;
}

FakeWindow::FakeWindow(const DesktopSession& desktop, const FakeWindowOptions& options)
    : process_(fake_window_argv(options), desktop.env(), desktop.log()) {}

DisplayOf::DisplayOf(const DesktopSession& desktop) {
  if (const char* d = std::getenv("DISPLAY")) had_display_ = true, old_display_ = d;
  if (const char* w = std::getenv("WAYLAND_DISPLAY")) had_wayland_ = true, old_wayland_ = w;
  for (const std::string& entry : desktop.env())
    if (entry.starts_with("DISPLAY=")) ::setenv("DISPLAY", entry.c_str() + 8, 1);
  ::unsetenv("WAYLAND_DISPLAY");
}

DisplayOf::~DisplayOf() {
  had_display_ ? ::setenv("DISPLAY", old_display_.c_str(), 1) : ::unsetenv("DISPLAY");
  if (had_wayland_) ::setenv("WAYLAND_DISPLAY", old_wayland_.c_str(), 1);
}

bool wait_for_window(std::uint32_t pid) {
  auto display = GameDisplay::open();
  if (!display) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto w = (*display)->find_game_window(pid))
      if ((*display)->look(*w).state == WindowState::Shown) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace quarn::testing
