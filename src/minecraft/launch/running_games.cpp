/*
 * Keeps an instance from being started twice and answers for the games that run. A claim puts the
 * id into starting_instances, and destroying the returned guard takes it out again. starting_lock
 * covers that set and running_games_lock the map; where both are needed, starting_lock is taken
 * first.
 */
#include "minecraft/launch/running_games.hpp"

#include "state/settings_store.hpp"
#include "util/json.hpp"

namespace quarn {

StartingGuard::~StartingGuard() {
  std::lock_guard lock(state_->starting_lock);
  state_->starting_instances.erase(id_);
}

Result<std::unique_ptr<StartingGuard>> claim_instance(const std::shared_ptr<AppState>& state,
                                                      const std::string& id) {
  // Held over both checks, so two claims for one id can't both pass. The guard has to live until
  // the game is in running_games, or a claim in the gap would succeed.
  std::lock_guard set_lock(state->starting_lock);
  {
    std::lock_guard map_lock(state->running_games_lock);
    if (state->running_games.contains(id))
      return fail(Error::msg("This instance is already running."));
  }
  if (!state->starting_instances.insert(id).second)
    return fail(Error::msg("This instance is already starting."));
  return std::make_unique<StartingGuard>(state, id);
}

void apply_on_game_launch(AppState& state, bool launching) {
  Settings settings = clone_settings(state);
  auto& shell = state.app_handle.shell;
  if (!shell) return;
  if (launching) {
    if (settings.on_game_launch == "hide")
      (void)shell->hide_window();
    else if (settings.on_game_launch == "minimize")
      (void)shell->minimize_window();
    return;
  }
  // With "keep" the window was left alone at launch, so it isn't pulled to the front now.
  if (settings.reopen_on_exit && settings.on_game_launch != "keep") {
    (void)shell->show_window();
    (void)shell->unminimize_window();
    (void)shell->focus_window();
  }
}

std::string running_instances_json(AppState& state) {
  json::Writer w;
  w.begin_array();
  std::lock_guard lock(state.running_games_lock);
  for (const auto& [id, game] : state.running_games)
    w.begin_object()
        .member("instanceId", id)
        .member("pid", game->pid)
        .member("startedAt", game->started_at)
        .end_object();
  w.end_array();
  return w.take();
}

Status request_stop(AppState& state, const std::string& id) {
  std::lock_guard lock(state.running_games_lock);
  auto it = state.running_games.find(id);
  if (it == state.running_games.end()) return fail(Error::msg("The game isn't running."));
  // Only asks, without waiting for the game to end. With the receiver gone nothing is sent, and
  // the call still succeeds.
  if (it->second->stop.receiver_alive()) it->second->stop.send(true);
  return ok();
}

}  // namespace quarn
