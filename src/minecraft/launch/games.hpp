#pragma once
// The launch's side of the running games: the claim a launch holds while it
// prepares, stopping a game, the running_instances reply, and the main
// window's behaviour when a game starts and ends.

#include <memory>
#include <string>

#include "minecraft/launch/game_host.hpp"
#include "util/error.hpp"

namespace quarn {

// Held by a launch from its claim to its end; releases the claim when
// dropped.
class StartingGuard {
 public:
  StartingGuard(RunningGames& games, std::string id) : games_(games), id_(std::move(id)) {}
  ~StartingGuard();
  StartingGuard(const StartingGuard&) = delete;
  StartingGuard& operator=(const StartingGuard&) = delete;

 private:
  RunningGames& games_;
  std::string id_;
};

// "This instance is already running." / "This instance is already starting."
Result<std::unique_ptr<StartingGuard>> claim_instance(RunningGames& games, const std::string& id);

void apply_on_game_launch(const GameHost& host, bool launching);
// Asks the exit watcher to end the game; "The game isn't running." when the
// registry holds no entry.
Status request_stop(RunningGames& games, const std::string& id);

}  // namespace quarn
