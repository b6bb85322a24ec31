#include "support/fake_window.hpp"

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/window_capture.hpp"

namespace quarn::testing {

namespace {

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The Damage objects all clients of the display hold, as the server's
// resource counts say; nullopt when it can't say.
std::optional<std::uint32_t> damage_objects(xcb_connection_t* c) {
  // The type's name as the server gives it; the server names its types
  // only when first asked, so the name is made here if need be.
  const char name[] = "DamageExt";
  Reply<xcb_intern_atom_reply_t> type(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr),
      &std::free);
  if (!type) return std::nullopt;
  Reply<xcb_res_query_clients_reply_t> clients(
      xcb_res_query_clients_reply(c, xcb_res_query_clients(c), nullptr), &std::free);
  if (!clients) return std::nullopt;
  std::uint32_t held = 0;
  for (auto client = xcb_res_query_clients_clients_iterator(clients.get()); client.rem;
       xcb_res_client_next(&client)) {
    Reply<xcb_res_query_client_resources_reply_t> counts(
        xcb_res_query_client_resources_reply(
            c, xcb_res_query_client_resources(c, client.data->resource_base), nullptr),
        &std::free);
    if (!counts) continue;  // gone meanwhile
    for (auto t = xcb_res_query_client_resources_types_iterator(counts.get()); t.rem;
         xcb_res_type_next(&t))
      if (t.data->resource_type == type->atom) held += t.data->count;
  }
  return held;
}

}  // namespace

std::vector<std::string> fake_window_argv(const FakeWindowOptions& o) {
  std::vector<std::string> argv{QUARN_FAKE_WINDOW, "--size", o.size, "--fps",
                                std::to_string(o.fps)};
  // The program reads its arguments in pairs, so a flag without a value would shift every pair
  // after it; an unset size drops the flag too.
  if (!o.resize.empty()) argv.insert(argv.end(), {"--resize", o.resize});
  if (o.claim_pid >= 0) argv.insert(argv.end(), {"--claim-pid", std::to_string(o.claim_pid)});
  return argv;
}

FakeWindow::FakeWindow(const DesktopSession& desktop, const FakeWindowOptions& options)
    : process_(fake_window_argv(options), desktop.env(), desktop.log()) {}

// The had_ flags tell a variable that was unset from one that was empty. "DISPLAY=:99" yields
// ":99" after its 8-character prefix, and "WAYLAND_DISPLAY=..." doesn't match that prefix.
DisplayOf::DisplayOf(const DesktopSession& desktop) {
  if (const char* d = std::getenv("DISPLAY")) had_display_ = true, old_display_ = d;
  if (const char* w = std::getenv("WAYLAND_DISPLAY")) had_wayland_ = true, old_wayland_ = w;
  for (const std::string& entry : desktop.env())
    if (entry.starts_with("DISPLAY=")) ::setenv("DISPLAY", entry.c_str() + 8, 1);
  ::unsetenv("WAYLAND_DISPLAY");
}

DisplayOf::~DisplayOf() {
  // WAYLAND_DISPLAY needs no unset branch, as the constructor has already removed it.
  had_display_ ? ::setenv("DISPLAY", old_display_.c_str(), 1) : ::unsetenv("DISPLAY");
  if (had_wayland_) ::setenv("WAYLAND_DISPLAY", old_wayland_.c_str(), 1);
}

bool wait_for_window(std::uint32_t pid) {
  auto display = GameDisplay::open();
  return display && eventually([&] {
           auto w = (*display)->find_game_window(pid);
           return w && (*display)->look(*w).state == WindowState::Shown;
         });
}

bool wait_for_capture(bool running) {
  // xcb_connect returns an object even when it fails, so the error is asked for separately and the
  // deleter still applies.
  std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c(xcb_connect(nullptr, nullptr),
                                                                 &xcb_disconnect);
  if (xcb_connection_has_error(c.get())) return false;
  return eventually([&] {
    const auto held = damage_objects(c.get());
    // A count the server can't give matches neither state, so both waits then run out and return
    // false.
    return held && (*held > 0) == running;
  });
}

}  // namespace quarn::testing
