#pragma once
// What a started game is followed on, for as long as it runs: the settings
// and the folders, the shell and the runtime, the running games, the
// presence's sessions, and the seams to the memories, their media and the
// server list. The followers (readers, pump, exit watcher, a memory being
// saved) outlive the launch that started them and hold the host by a
// shared pointer, which keeps what it names alive.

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
  const Seams& seams;
};

}  // namespace quarn
