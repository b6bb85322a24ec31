#include "support/desktop_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "support/temp_dir.hpp"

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

// Runs a desktop tool to its end; its output goes to `out`, replaced.
bool run_tool(const DesktopSession& desktop, const std::vector<std::string>& argv,
              const fs::path& out) {
  std::error_code ec;
  fs::remove(out, ec);
  ChildProcess tool(argv, desktop.env(), out);
  return tool.wait_for(std::chrono::seconds(20)) == 0;
}

std::uint32_t big_endian_u32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return v;
}

std::uint8_t masked(std::uint32_t value, std::uint32_t mask) {
  return mask ? static_cast<std::uint8_t>((value & mask) >> std::countr_zero(mask)) : 0;
}

// An xwd file: a header of big-endian 32-bit fields, the window's name, the
// colour map, then the pixels in the server's byte order. Only true-colour
// pictures of 24 or 32 bits a pixel, which is what Xvfb's screen gives.
std::optional<ScreenPicture> parse_xwd(const std::string& data) {
  constexpr std::size_t kHeader = 100, kColour = 12;
  if (data.size() < kHeader) return std::nullopt;
  auto field = [&](int i) { return big_endian_u32(data, static_cast<std::size_t>(i) * 4); };
  const std::uint32_t header_size = field(0), version = field(1), format = field(2);
  const std::uint32_t width = field(4), height = field(5);
  const bool lsb_first = field(7) == 0;
  const std::uint32_t bits = field(11), line = field(12), colours = field(19);
  const std::uint32_t masks[3] = {field(14), field(15), field(16)};
  constexpr std::uint32_t kZPixmap = 2;
  if (version != 7 || format != kZPixmap || (bits != 24 && bits != 32)) return std::nullopt;
  const std::size_t start = header_size + std::size_t{colours} * kColour;
  if (data.size() < start + std::size_t{line} * height) return std::nullopt;
  const std::size_t step = bits / 8;
  std::vector<Pixel> pixels;
  pixels.reserve(std::size_t{width} * height);
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t at = start + y * line + x * step;
      std::uint32_t v = 0;
      for (std::size_t i = 0; i < step; ++i) {
        const std::uint32_t byte = static_cast<std::uint8_t>(data[at + i]);
        v |= lsb_first ? byte << (8 * i) : byte << (8 * (step - 1 - i));
      }
      pixels.push_back({masked(v, masks[0]), masked(v, masks[1]), masked(v, masks[2])});
    }
  return ScreenPicture(static_cast<int>(width), static_cast<int>(height), std::move(pixels));
}

// The number after `label` in xwininfo's report.
std::optional<int> reported(const std::string& report, const std::string& label) {
  const auto at = report.find(label);
  int value = 0;
  if (at == std::string::npos || std::sscanf(report.c_str() + at + label.size(), "%d", &value) != 1)
    return std::nullopt;
  return value;
}

}  // namespace

DesktopSession::DesktopSession(DesktopOptions options) {
  for (const char* d : {"home", "data", "config", "cache", "runtime"})
    fs::create_directories(dir_ / d);
  fs::permissions(dir_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);

  using Args = std::vector<std::string>;
  std::string number = start_and_read(
      x_,
      [&](const std::string& fd) {
        // Without -noreset the server resets each time its last client
        // leaves, and a test that starts its next window just then (one
        // without a window manager holding on) finds no server to connect to.
        return Args{"Xvfb",     "-screen",    "0", options.screen, "-nolisten", "tcp",
                    "-noreset", "-displayfd", fd};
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

  if (!options.window_manager) return;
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

std::optional<ScreenPicture> DesktopSession::screenshot() const {
  const fs::path file = dir_ / "screen.xwd";
  if (!run_tool(*this, {"xwd", "-root", "-silent", "-out", file.string()}, dir_ / "xwd.log"))
    return std::nullopt;
  return parse_xwd(read_text(file));
}

std::optional<ScreenRect> DesktopSession::window_rect(const std::string& name) const {
  const fs::path out = dir_ / "xwininfo.txt";
  if (!run_tool(*this, {"xwininfo", "-name", name}, out)) return std::nullopt;
  const std::string report = read_text(out);
  auto x = reported(report, "Absolute upper-left X:"),
       y = reported(report, "Absolute upper-left Y:");
  auto w = reported(report, "Width:"), h = reported(report, "Height:");
  if (!x || !y || !w || !h) return std::nullopt;
  return ScreenRect{*x, *y, *w, *h};
}

bool DesktopSession::drag(int from_x, int from_y, int to_x, int to_y,
                          const std::function<bool()>& taken) const {
  auto xdotool = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return run_tool(*this, args, dir_ / "xdotool.log");
  };
  auto move = [&](int x, int y) {
    return xdotool({"mousemove", std::to_string(x), std::to_string(y)});
  };
  if (!move(from_x, from_y) || !xdotool({"mousedown", "1"})) return false;
  // A move the window manager sees before it holds the pointer is lost to
  // it, and one to where the pointer already is makes no motion at all.
  const int back_x = to_x == from_x ? to_x : to_x + (to_x > from_x ? -1 : 1);
  const int back_y = to_y == from_y ? to_y : to_y + (to_y > from_y ? -1 : 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool held = false;
  for (bool there = false; !held && std::chrono::steady_clock::now() < deadline; there = !there) {
    if (!(there ? move(back_x, back_y) : move(to_x, to_y))) break;
    held = taken();
  }
  const bool ended = move(to_x, to_y) && xdotool({"mouseup", "1"});
  return held && ended;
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
