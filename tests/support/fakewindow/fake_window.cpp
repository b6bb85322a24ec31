// The stand-in game window for the capture tests: one X window that draws
// its frame number as 16 black or white columns (most significant bit on
// the left), which an encoder keeps readable. Each frame is drawn aside and
// shown in one request, as a game presents a finished frame, so no grab
// ever holds part of one. It sets _NET_WM_PID (its own pid, or the one
// --claim-pid names). Signals: ALRM prints the --line texts, and on
// standard error the frame then shown and the wall-clock time the first
// was drawn at ("fake window: frame N of a run from MS"); USR1 resizes (to
// --resize, then back), USR2 iconifies or restores, HUP unmaps or maps
// again, TERM ends it.
//
//   quarn-fake-window [--size WxH] [--resize WxH] [--fps N] [--claim-pid N]
//                     [--line TEXT]...

#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

volatile sig_atomic_t lines_asked = 0, resize_asked = 0, iconify_asked = 0, unmap_asked = 0,
                      quit_asked = 0;

void on_signal(int sig) {
  if (sig == SIGALRM) lines_asked = 1;
  if (sig == SIGUSR1) resize_asked = 1;
  if (sig == SIGUSR2) iconify_asked = 1;
  if (sig == SIGHUP) unmap_asked = 1;
  if (sig == SIGTERM || sig == SIGINT) quit_asked = 1;
}

bool parse_size(const char* text, std::uint16_t& w, std::uint16_t& h) {
  unsigned a = 0, b = 0;
  if (std::sscanf(text, "%ux%u", &a, &b) != 2 || !a || !b) return false;
  w = static_cast<std::uint16_t>(a);
  h = static_cast<std::uint16_t>(b);
  return true;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  auto reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t a = reply ? reply->atom : XCB_NONE;
  std::free(reply);
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint16_t width = 320, height = 180, other_width = 0, other_height = 0;
  int fps = 60;
  std::uint32_t pid = static_cast<std::uint32_t>(getpid());
  std::vector<std::string> lines;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const char* value = argv[i + 1];
    if (flag == "--size")
      parse_size(value, width, height);
    else if (flag == "--resize")
      parse_size(value, other_width, other_height);
    else if (flag == "--fps")
      fps = std::max(1, std::atoi(value));
    else if (flag == "--claim-pid")
      pid = static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10));
    else if (flag == "--line")
      lines.emplace_back(value);
  }
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  for (int sig : {SIGALRM, SIGUSR1, SIGUSR2, SIGHUP, SIGTERM, SIGINT}) sigaction(sig, &sa, nullptr);

  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "fake window: no display\n");
    return 2;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t values[] = {screen->black_pixel};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, width, height, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
  const std::string title = "Fake Game";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      static_cast<std::uint32_t>(title.size()), title.data());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL,
                      32, 1, &pid);
  xcb_map_window(c, window);

  const xcb_gcontext_t white = xcb_generate_id(c), black = xcb_generate_id(c),
                       show = xcb_generate_id(c);
  xcb_create_gc(c, white, window, XCB_GC_FOREGROUND, &screen->white_pixel);
  xcb_create_gc(c, black, window, XCB_GC_FOREGROUND, &screen->black_pixel);
  const std::uint32_t no_exposures = 0;
  xcb_create_gc(c, show, window, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
  xcb_pixmap_t back = xcb_generate_id(c);
  xcb_create_pixmap(c, screen->root_depth, back, window, width, height);
  const xcb_atom_t change_state = atom(c, "WM_CHANGE_STATE");
  xcb_flush(c);

  const auto started_at = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
  const auto period = std::chrono::microseconds(1'000'000 / fps);
  auto next = std::chrono::steady_clock::now();
  bool iconic = false, unmapped = false, resized = false;
  for (std::uint32_t frame = 0; !quit_asked; ++frame) {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) std::free(e);
    if (xcb_connection_has_error(c)) return 3;
    for (int bit = 0; bit < 16; ++bit) {
      const bool on = (frame >> (15 - bit)) & 1;
      xcb_rectangle_t r{static_cast<std::int16_t>(bit * width / 16), 0,
                        static_cast<std::uint16_t>((bit + 1) * width / 16 - bit * width / 16),
                        height};
      xcb_poly_fill_rectangle(c, back, on ? white : black, 1, &r);
    }
    xcb_copy_area(c, back, window, show, 0, 0, 0, 0, width, height);
    xcb_flush(c);
    if (lines_asked) {
      lines_asked = 0;
      for (const auto& line : lines) std::printf("%s\n", line.c_str());
      std::fflush(stdout);
      std::fprintf(stderr, "fake window: frame %u of a run from %lld\n", frame,
                   static_cast<long long>(started_at));
    }
    if (resize_asked && other_width) {
      resize_asked = 0;
      resized = !resized;
      std::swap(width, other_width);
      std::swap(height, other_height);
      const std::uint32_t size[] = {width, height};
      xcb_configure_window(c, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
      xcb_free_pixmap(c, back);
      back = xcb_generate_id(c);
      xcb_create_pixmap(c, screen->root_depth, back, window, width, height);
    }
    if (iconify_asked) {
      iconify_asked = 0;
      iconic = !iconic;
      if (iconic) {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = window;
        m.type = change_state;
        m.data.data32[0] = 3;  // IconicState
        xcb_send_event(c, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&m));
      } else {
        xcb_map_window(c, window);
      }
    }
    if (unmap_asked) {
      unmap_asked = 0;
      unmapped = !unmapped;
      unmapped ? xcb_unmap_window(c, window) : xcb_map_window(c, window);
    }
    xcb_flush(c);
    next += period;
    std::this_thread::sleep_until(next);
  }
  xcb_disconnect(c);
  return 0;
}
