#pragma once
// The launch's side of the running games: the claim a launch holds while it
// prepares, stopping a game, the running_instances reply, and the main
// window's behaviour when a game starts and ends.

#include <memory>
#include <string>

#include "state/app_state.hpp"
#include "util/error.hpp"

namespace quarn {

// Held by a launch from its claim to its end; releases the claim when
// dropped.
class StartingGuard {
 public:
  StartingGuard(std::shared_ptr<AppState> state, std::string id)
      : state_(std::move(state)), id_(std::move(id)) {}
  ~StartingGuard();
  StartingGuard(const StartingGuard&) = delete;
  StartingGuard& operator=(const StartingGuard&) = delete;

 private:
  std::shared_ptr<AppState> state_;
  std::string id_;
};

// "This instance is already running." / "This instance is already starting."
Result<std::unique_ptr<StartingGuard>> claim_instance(const std::shared_ptr<AppState>& state,
                                                      const std::string& id);

void apply_on_game_launch(AppState& state, bool launching);

// The running_instances reply.
std::string running_instances_json(AppState& state);
// Asks the exit watcher to end the game; "The game isn't running." when the
// registry holds no entry.
Status request_stop(AppState& state, const std::string& id);

}  // namespace quarn
