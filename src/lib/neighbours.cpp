/*
 * Holds the one process-wide set of hooks; an unset folder hook yields an empty list.
 */
#include "lib/neighbours.hpp"

namespace quarn {

Neighbours& neighbours() {
  static Neighbours n;
  return n;
}

std::vector<std::string> instance_game_dirs(const AppState& state) {
  const auto& hook = neighbours().instance_game_dirs;
  return hook ? hook(state) : std::vector<std::string>{};
}

}  // namespace quarn
