/*
 * Takes one still picture of a process's window, and supplies the X11 side of GameDisplay for
 * callers that want the frames themselves. A grab connects, finds the window and checks its state
 * once, then repeats only the capture until a frame is read or the deadline passes. The pixels are
 * copied out before the frames and the connection go.
 */
#include "platform/window_capture.hpp"

#include <cstring>
#include <thread>

#include "platform/linux/x11_display.hpp"
#include "platform/linux/x11_frames.hpp"
#include "platform/linux/x11_windows.hpp"

namespace quarn {

namespace {

constexpr std::chrono::milliseconds kSettle{200};

// The frames that capture returns refer to the connection held here, so this object must outlive
// them.
class X11GameDisplay final : public GameDisplay {
 public:
  explicit X11GameDisplay(std::unique_ptr<X11Display> display) : display_(std::move(display)) {}
  std::optional<WindowId> find_game_window(std::uint32_t pid) override {
    return find_pid_window(*display_, pid);
  }
  WindowLook look(WindowId window) override { return look_at(*display_, window); }
  Result<std::unique_ptr<WindowFrames>> capture(WindowId window) override {
    return start_window_frames(*display_, window);
  }

 private:
  std::unique_ptr<X11Display> display_;
};

// The client area with every pixel's fourth byte 255.
Picture picture_of(const FrameView& frame) {
  Picture p{frame.size.width, frame.size.height, {}};
  const std::size_t row = std::size_t{frame.size.width} * 4;
  // Rows are packed without the source's stride: a width of 3 gives 12-byte rows, with fourth
  // bytes at 3, 7 and 11.
  p.bgra.resize(row * frame.size.height);
  for (std::uint32_t y = 0; y < frame.size.height; ++y)
    std::memcpy(p.bgra.data() + y * row, frame.bgrx + std::size_t{y} * frame.stride, row);
  for (std::size_t i = 3; i < p.bgra.size(); i += 4) p.bgra[i] = 255;
  return p;
}

}  // namespace

Result<std::unique_ptr<GameDisplay>> GameDisplay::open() {
  auto display = TRY(X11Display::connect());
  return std::unique_ptr<GameDisplay>(std::make_unique<X11GameDisplay>(std::move(display)));
}

Grab grab_game_window(std::uint32_t pid, std::chrono::milliseconds timeout) {
  auto display = GameDisplay::open();
  if (!display) return {};
  auto window = (*display)->find_game_window(pid);
  if (!window) return {};
  const WindowLook look = (*display)->look(*window);
  if (look.state == WindowState::Minimised) return {GrabOutcome::Minimised, {}};
  if (look.state == WindowState::Gone) return {};
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (auto frames = (*display)->capture(*window)) {
      // A game draws many times a second; a window that doesn't is grabbed
      // as it stands after a moment.
      const auto settle = std::min(deadline, std::chrono::steady_clock::now() + kSettle);
      while ((*frames)->wait_for_change(std::chrono::milliseconds(10)) == FrameChange::None &&
             std::chrono::steady_clock::now() < settle) {
      }
      if (auto frame = (*frames)->grab()) return {GrabOutcome::Taken, picture_of(*frame)};
    }
    // Tested after the attempt, so even a zero timeout gets one try. Each retry starts a new
    // capture, which reads the window's size afresh.
    if (std::chrono::steady_clock::now() >= deadline) return {GrabOutcome::Failed, {}};
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace quarn
