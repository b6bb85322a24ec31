/*
 * Picks a process's main window by querying the X server, and reports how a given window looks
 * now. find_pid_window takes its candidates from top_level_windows and drops them test by test,
 * leaving the ownership query until last; look_at shares the minimised test with it. No state is
 * kept between calls. A window destroyed before its attributes or geometry are read yields a null
 * reply, so it is skipped in the search and gives a default result in look_at.
 */
#include "platform/linux/x11_windows.hpp"

#include <xcb/res.h>

#include <algorithm>

namespace quarn {

namespace {

constexpr std::uint32_t kIconicState = 3;

bool has_wm_state(const X11Display& d, xcb_window_t w) {
  return !d.property(w, d.atoms().wm_state, d.atoms().wm_state).empty();
}

std::vector<xcb_window_t> children(const X11Display& d, xcb_window_t w) {
  xcb_connection_t* c = d.connection();
  XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
  if (!tree) return {};
  const xcb_window_t* kids = xcb_query_tree_children(tree.get());
  return std::vector<xcb_window_t>(kids, kids + xcb_query_tree_children_length(tree.get()));
}

// Either sign is enough: an iconic WM_STATE, or the hidden atom anywhere in the _NET_WM_STATE
// list.
bool minimised(const X11Display& d, xcb_window_t w) {
  const auto state = d.property(w, d.atoms().wm_state, d.atoms().wm_state);
  if (!state.empty() && state[0] == kIconicState) return true;
  const auto net = d.property(w, d.atoms().net_wm_state, XCB_ATOM_ATOM);
  return std::find(net.begin(), net.end(), d.atoms().net_wm_state_hidden) != net.end();
}

// The pid the server took from the client's socket; nullopt when it can't
// say (a remote client, or no XRes).
std::optional<std::uint32_t> server_pid(const X11Display& d, xcb_window_t w) {
  if (!d.has_res()) return std::nullopt;
  xcb_connection_t* c = d.connection();
  xcb_res_client_id_spec_t spec{w, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
  XcbReply<xcb_res_query_client_ids_reply_t> reply(
      xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr));
  if (!reply) return std::nullopt;
  for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem;
       xcb_res_client_id_value_next(&it)) {
    if (!(it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)) continue;
    // The length counts 32-bit units, so below 1 there is no pid to read.
    if (xcb_res_client_id_value_value_length(it.data) < 1) continue;
    return *xcb_res_client_id_value_value(it.data);
  }
  return std::nullopt;
}

bool belongs_to(const X11Display& d, xcb_window_t w, std::uint32_t pid) {
  // The server's answer is final even when it disagrees: if it says 500 and the property claims
  // 700, a search for 700 gets false.
  if (auto known = server_pid(d, w)) return *known == pid;
  const auto claimed = d.property(w, d.atoms().net_wm_pid, XCB_ATOM_CARDINAL);
  return !claimed.empty() && claimed[0] == pid;
}

}  // namespace

std::vector<xcb_window_t> top_level_windows(const X11Display& d) {
  auto listed = d.property(d.root(), d.atoms().net_client_list, XCB_ATOM_WINDOW);
  if (!listed.empty()) return listed;
  std::vector<xcb_window_t> managed;
  const auto tops = children(d, d.root());
  for (xcb_window_t top : tops) {
    if (has_wm_state(d, top)) {
      managed.push_back(top);
      continue;
    }
    // Window managers often wrap a client in a frame window, which leaves WM_STATE one level
    // further down.
    for (xcb_window_t inner : children(d, top))
      if (has_wm_state(d, inner)) managed.push_back(inner);
  }
  return managed.empty() ? tops : managed;
}

std::optional<xcb_window_t> find_pid_window(const X11Display& d, std::uint32_t pid) {
  xcb_connection_t* c = d.connection();
  std::optional<xcb_window_t> best;
  std::int64_t best_area = 0;
  for (xcb_window_t w : top_level_windows(d)) {
    // Both requests go out before either reply is awaited, so each window costs one round trip
    // here instead of two.
    auto attributes_cookie = xcb_get_window_attributes(c, w);
    auto geometry_cookie = xcb_get_geometry(c, w);
    XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, attributes_cookie, nullptr));
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, geometry_cookie, nullptr));
    if (!attributes || !geometry || attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) continue;
    const bool shown = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    if (!shown && !minimised(d, w)) continue;
    if (!d.property(w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW).empty()) continue;
    // Widened first because two 16-bit sides can overflow an int: 65535 * 65535 is 4294836225.
    const std::int64_t area = std::int64_t{geometry->width} * geometry->height;
    // Comparing sizes first saves the ownership queries for windows that couldn't win: once an
    // area of 200 is held, one of 50 is never asked about.
    if (area <= best_area || !belongs_to(d, w, pid)) continue;
    best = w;
    best_area = area;
  }
  return best;
}

WindowLook look_at(const X11Display& d, xcb_window_t w) {
  xcb_connection_t* c = d.connection();
  auto attributes_cookie = xcb_get_window_attributes(c, w);
  auto geometry_cookie = xcb_get_geometry(c, w);
  XcbReply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(c, attributes_cookie, nullptr));
  XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometry_cookie, nullptr));
  if (!attributes || !geometry) return {};
  WindowLook look{WindowState::Shown, {geometry->width, geometry->height}};
  // Tested before the map state, since a minimised window is usually unmapped too and would
  // otherwise come out as Gone.
  if (minimised(d, w))
    look.state = WindowState::Minimised;
  else if (attributes->map_state != XCB_MAP_STATE_VIEWABLE)
    look.state = WindowState::Gone;
  return look;
}

}  // namespace quarn
