/*
 * Opens an xcb connection and learns once, up front, what the server offers: root window, atoms
 * and usable extensions. An absent extension only leaves its flag or event code unset, so callers
 * can choose another way; connecting fails only for a Wayland session without X, an unreachable
 * server or a missing screen. Property reads then use the same connection, which closes with the
 * object.
 */
#include "platform/linux/x11_display.hpp"

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/res.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace quarn {

namespace {

constexpr const char* kNeedsX11 = "Capture needs an X11 session (or XWayland).";

// An empty variable counts as unset. WAYLAND_DISPLAY=wayland-0 alone gives true; with DISPLAY=:0
// beside it, as under XWayland, the result is false.
bool wayland_only() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x = std::getenv("DISPLAY");
  return wayland && *wayland && !(x && *x);
}

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
  // The 0 asks the server to create the atom if it doesn't exist yet, so XCB_NONE here means the
  // request failed; property() answers that name with an empty list.
  auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
  return reply ? reply->atom : XCB_NONE;
}

bool present(xcb_connection_t* c, xcb_extension_t* extension) {
  // This data belongs to the connection's cache and must not be freed, unlike the replies held in
  // XcbReply.
  const xcb_query_extension_reply_t* data = xcb_get_extension_data(c, extension);
  return data && data->present;
}

// Each extension wants its version asked before its other requests.
template <class Cookie, class Reply>
bool answered(xcb_connection_t* c, Cookie cookie,
              Reply* (*reply_of)(xcb_connection_t*, Cookie, xcb_generic_error_t**)) {
  // Any reply counts as a yes; the version in it isn't compared.
  XcbReply<Reply> reply(reply_of(c, cookie, nullptr));
  return reply != nullptr;
}

}  // namespace

Result<std::unique_ptr<X11Display>> X11Display::connect() {
  if (wayland_only()) {
    static std::once_flag said;
    // Printed once per process, however often connecting is tried; the error is returned each
    // time.
    std::call_once(said, [] { std::fprintf(stderr, "%s\n", kNeedsX11); });
    return fail(Error::msg(kNeedsX11));
  }
  std::unique_ptr<X11Display> d(new X11Display);
  int screen_number = 0;
  // xcb_connect gives back an object even when it fails, and that too must be disconnected.
  // Storing it in d first leaves this to the destructor on each early return.
  d->connection_ = xcb_connect(nullptr, &screen_number);
  xcb_connection_t* c = d->connection_;
  if (xcb_connection_has_error(c)) return fail(Error::msg("Capture found no X display."));
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  // Steps to the screen the display name chose: number 1 moves once, and running out of screens
  // leaves rem at 0.
  for (int i = 0; i < screen_number && screens.rem; ++i) xcb_screen_next(&screens);
  if (!screens.rem) return fail(Error::msg("Capture found no X screen."));
  d->root_ = screens.data->root;

  // Prefetching sends the five queries without waiting, so the lookups below needn't each cost a
  // round trip of their own.
  xcb_prefetch_extension_data(c, &xcb_res_id);
  xcb_prefetch_extension_data(c, &xcb_composite_id);
  xcb_prefetch_extension_data(c, &xcb_shm_id);
  xcb_prefetch_extension_data(c, &xcb_damage_id);
  xcb_prefetch_extension_data(c, &xcb_xfixes_id);
  d->atoms_.net_client_list = intern(c, "_NET_CLIENT_LIST");
  d->atoms_.net_wm_pid = intern(c, "_NET_WM_PID");
  d->atoms_.net_wm_state = intern(c, "_NET_WM_STATE");
  d->atoms_.net_wm_state_hidden = intern(c, "_NET_WM_STATE_HIDDEN");
  d->atoms_.wm_state = intern(c, "WM_STATE");

  // The && order matters: a version request goes only to a server that has the extension.
  d->res_ = present(c, &xcb_res_id) &&
            answered(c, xcb_res_query_version(c, 1, 2), xcb_res_query_version_reply);
  d->composite_ = present(c, &xcb_composite_id) && answered(c, xcb_composite_query_version(c, 0, 4),
                                                            xcb_composite_query_version_reply);
  d->shm_ =
      present(c, &xcb_shm_id) && answered(c, xcb_shm_query_version(c), xcb_shm_query_version_reply);
  // Damage works on XFixes regions, and both want their versions asked.
  if (present(c, &xcb_damage_id) && present(c, &xcb_xfixes_id) &&
      answered(c, xcb_xfixes_query_version(c, 5, 0), xcb_xfixes_query_version_reply) &&
      answered(c, xcb_damage_query_version(c, 1, 1), xcb_damage_query_version_reply))
    d->damage_ = xcb_get_extension_data(c, &xcb_damage_id)->first_event;
  return d;
}

X11Display::~X11Display() {
  if (connection_) xcb_disconnect(connection_);
}

std::vector<std::uint32_t> X11Display::property(xcb_window_t window, xcb_atom_t name,
                                                xcb_atom_t type) const {
  if (name == XCB_NONE) return {};
  // The length counts 32-bit units: at most 4096 items (16384 bytes) come back, and a longer list
  // is cut there.
  auto cookie = xcb_get_property(connection_, 0, window, name, type, 0, 4096);
  XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, cookie, nullptr));
  // A missing property is still a successful reply, with format 0, so this test catches it as
  // well.
  if (!reply || reply->format != 32) return {};
  const auto* items = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  // The length is in bytes: 12 bytes make 3 items. They are copied out because the reply is freed
  // on return.
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  return std::vector<std::uint32_t>(items, items + count);
}

}  // namespace quarn
