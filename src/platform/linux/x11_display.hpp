#pragma once
// One xcb connection of one thread, with the atoms and extensions the
// window finding and the grabs use. xcb gives errors back as values: a
// window that vanishes mid-request is a failed reply, never a process exit.

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/error.hpp"

namespace quarn {

template <class T>
struct XcbFree {
  void operator()(T* p) const { std::free(p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, XcbFree<T>>;

struct X11Atoms {
  xcb_atom_t net_client_list = XCB_NONE;
  xcb_atom_t net_wm_pid = XCB_NONE;
  xcb_atom_t net_wm_state = XCB_NONE;
  xcb_atom_t net_wm_state_hidden = XCB_NONE;
  xcb_atom_t wm_state = XCB_NONE;
};

class X11Display {
 public:
  // Msg with the Wayland sentence, or when no X server answers.
  static Result<std::unique_ptr<X11Display>> connect();
  ~X11Display();
  X11Display(const X11Display&) = delete;
  X11Display& operator=(const X11Display&) = delete;

  xcb_connection_t* connection() const { return connection_; }
  xcb_window_t root() const { return root_; }
  const X11Atoms& atoms() const { return atoms_; }
  bool has_res() const { return res_; }
  bool has_composite() const { return composite_; }
  bool has_shm() const { return shm_; }
  // The first event code of the Damage extension; nullopt without it.
  std::optional<std::uint8_t> damage_events() const { return damage_; }

  // The 32-bit items of a property (windows, atoms, cardinals); empty when
  // it's missing or of another format.
  std::vector<std::uint32_t> property(xcb_window_t window, xcb_atom_t name,
                                      xcb_atom_t type = XCB_GET_PROPERTY_TYPE_ANY) const;

 private:
  X11Display() = default;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = XCB_NONE;
  X11Atoms atoms_;
  bool res_ = false, composite_ = false, shm_ = false;
  std::optional<std::uint8_t> damage_;
};

}  // namespace quarn
