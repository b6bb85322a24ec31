#pragma once
// What a started game is followed on, for as long as it runs: the settings
// and the folders, the shell and the runtime, the running games, the
// presence's sessions, and the three seams its followers reach: the
// memories, their media and the server list (a memory's server name). The
// followers (readers, pump, exit watcher, a memory being saved) outlive the
// launch that started them and hold the host by a shared pointer, from
// held(), which keeps what it names alive.

#include <memory>

#include "state/folders.hpp"
#include "state/running_games.hpp"
#include "state/seams.hpp"
#include "tasks/app_handle.hpp"

namespace quarn {

class PresenceState;  // presence/presence_state.hpp

struct GameHost : Folders {
  const AppHandle& app_handle;
  RunningGames& running_games;
  PresenceState& presence;
  // The state's own slots, so that a seam filled late is the one seen.
  const std::shared_ptr<const MemorySeam>& memories;
  const std::shared_ptr<const MediaSeam>& media;
  const std::shared_ptr<const ServerSeam>& servers;
};

}  // namespace quarn
