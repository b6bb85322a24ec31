#pragma once
// A desktop of the test's own for window tests: an X server without a
// screen (Xvfb), a session bus and a window manager (openbox), with fresh
// home, data and runtime folders. Programs started with env() see only it.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace quarn::testing {

class DesktopSession {
 public:
  DesktopSession();  // throws when a part cannot start
  ~DesktopSession();

  // DISPLAY, the session bus and the XDG folders, as "NAME=value" entries.
  std::vector<std::string> env() const;
  const TempDir& dir() const { return dir_; }
  std::filesystem::path data_home() const { return dir_ / "data"; }
  std::filesystem::path log() const { return dir_ / "desktop.log"; }

 private:
  TempDir dir_;
  std::string display_;
  std::string bus_;
  std::unique_ptr<ChildProcess> x_, bus_daemon_, wm_;
};

}  // namespace quarn::testing
