#include "support/desktop_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace quarn::testing {

namespace fs = std::filesystem;

namespace {

// Reads one line that a child writes to `fd`, waiting at most 30 seconds.
std::string read_line(int fd) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    char c;
    ssize_t n = ::read(fd, &c, 1);
    if (n <= 0) break;
    if (c == '\n') return line;
    line.push_back(c);
  }
  return line;
}

// Starts the program `argv(fd)` names, with `fd` the write end of a pipe,
// and returns the first line it writes there.
template <class Argv>
std::string start_and_read(std::unique_ptr<ChildProcess>& child, Argv argv, const fs::path& log) {
  int p[2];
  if (::pipe(p) != 0) throw std::runtime_error("pipe failed");
  ::fcntl(p[0], F_SETFD, FD_CLOEXEC);
  child =
      std::make_unique<ChildProcess>(argv(std::to_string(p[1])), std::vector<std::string>{}, log);
  ::close(p[1]);
  std::string line = read_line(p[0]);
  ::close(p[0]);
  return line;
}

}  // namespace

DesktopSession::DesktopSession() {
  for (const char* d : {"home", "data", "config", "cache", "runtime"})
    fs::create_directories(dir_ / d);
  fs::permissions(dir_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);

  using Args = std::vector<std::string>;
  std::string number = start_and_read(
      x_,
      [](const std::string& fd) {
        return Args{"Xvfb", "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-displayfd", fd};
      },
      log());
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  display_ = ":" + number;

  bus_ = start_and_read(
      bus_daemon_,
      [](const std::string& fd) {
        return Args{"dbus-daemon", "--session", "--nofork", "--print-address=" + fd};
      },
      log());
  if (bus_.empty()) throw std::runtime_error("dbus-daemon did not start");

  // openbox runs its startup command once it manages the screen.
  const fs::path ready = dir_ / "wm-ready";
  wm_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"openbox", "--startup", "touch " + ready.string()}, env(), log());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(ready)) {
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("openbox did not start");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

DesktopSession::~DesktopSession() {
  wm_.reset();
  bus_daemon_.reset();
  x_.reset();
}

std::vector<std::string> DesktopSession::env() const {
  return {
      "DISPLAY=" + display_,
      "DBUS_SESSION_BUS_ADDRESS=" + bus_,
      "GDK_BACKEND=x11",
      "NO_AT_BRIDGE=1",
      "HOME=" + (dir_ / "home").string(),
      "XDG_DATA_HOME=" + (dir_ / "data").string(),
      "XDG_CONFIG_HOME=" + (dir_ / "config").string(),
      "XDG_CACHE_HOME=" + (dir_ / "cache").string(),
      "XDG_RUNTIME_DIR=" + (dir_ / "runtime").string(),
      "XAUTHORITY=/dev/null",
  };
}

}  // namespace quarn::testing
