/*
 * Sizes each direction on its own, taking the edges off the work area first.
 */
#include "shell/window_fit.hpp"

#include <algorithm>

namespace quarn {

namespace {

// With wanted 1200 and minimum 800, room 1000 gives 1000, but room 700 gives 800.
int fit(int wanted, int minimum, int room) {
  return std::max(minimum, std::min(wanted, room));
}

}  // namespace

Extent fit_window_size(Extent wanted, Extent minimum, Extent area, Extent edges) {
  return {fit(wanted.width, minimum.width, area.width - edges.width),
          fit(wanted.height, minimum.height, area.height - edges.height)};
}

}  // namespace quarn
