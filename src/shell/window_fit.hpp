#pragma once
// The size the main window starts at on the screen it opens on.

namespace quarn {

struct Extent {
  int width = 0;
  int height = 0;
  bool operator==(const Extent&) const = default;
};

// The content size for a window that asks for `wanted` (the default, or a
// size kept from before) on a monitor whose work area is `area`, where the
// window's own visible edges take `edges` (both sides together): `wanted`
// where it fits, else the largest that fits in each direction, and never
// below `minimum`, which holds even where it does not fit.
Extent fit_window_size(Extent wanted, Extent minimum, Extent area, Extent edges);

}  // namespace quarn
