#pragma once
// A desktop of the test's own for window tests: an X server without a
// screen (Xvfb), a session bus and a window manager (openbox), with fresh
// home, data and runtime folders. Programs started with env() see only it.
// No compositor runs, so what the screen shows is what each window painted.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace quarn::testing {

struct Pixel {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Pixel&) const = default;
};

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};

class ScreenPicture {
 public:
  ScreenPicture(int width, int height, std::vector<Pixel> pixels)
      : width_(width), height_(height), pixels_(std::move(pixels)) {}
  int width() const { return width_; }
  int height() const { return height_; }
  Pixel at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }

 private:
  int width_, height_;
  std::vector<Pixel> pixels_;
};

struct DesktopOptions {
  bool window_manager = true;  // false: a bare X server, as some kiosks run
  std::string screen = "1600x1000x24";
};

class DesktopSession {
 public:
  explicit DesktopSession(DesktopOptions options = {});  // throws when a part cannot start
  ~DesktopSession();

  // DISPLAY, the session bus and the XDG folders, as "NAME=value" entries.
  std::vector<std::string> env() const;
  const TempDir& dir() const { return dir_; }
  std::filesystem::path data_home() const { return dir_ / "data"; }
  std::filesystem::path log() const { return dir_ / "desktop.log"; }

  // The whole screen, read with xwd (kept as screen.xwd in dir()); nullopt
  // when it could not be read.
  std::optional<ScreenPicture> screenshot() const;
  // Where the top-level window named `name` lies, the edges GTK draws around
  // its content included.
  std::optional<ScreenRect> window_rect(const std::string& name) const;
  // A press of the first button at `from`, a move to `to` and the release,
  // as a hand on the mouse does them (xdotool, through XTest). What the press
  // starts (a window manager's resize) may take the pointer a while after
  // it: until `taken` says it has, the pointer keeps moving to and fro by a
  // pixel at `to`. False when a tool failed or `taken` never held (in half a
  // minute).
  bool drag(int from_x, int from_y, int to_x, int to_y, const std::function<bool()>& taken) const;

 private:
  TempDir dir_;
  std::string display_;
  std::string bus_;
  std::unique_ptr<ChildProcess> x_, bus_daemon_, wm_;
};

}  // namespace quarn::testing
