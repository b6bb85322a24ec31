#include "minecraft/launch/games.hpp"

#include "state/settings_store.hpp"
#include "util/json.hpp"

namespace quarn {

StartingGuard::~StartingGuard() {
  state_->running_games.release(id_);
}

Result<std::unique_ptr<StartingGuard>> claim_instance(const std::shared_ptr<AppState>& state,
                                                      const std::string& id) {
  TRY(state->running_games.claim(id));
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
  if (settings.reopen_on_exit && settings.on_game_launch != "keep") {
    (void)shell->show_window();
    (void)shell->unminimize_window();
    (void)shell->focus_window();
  }
}

std::string running_instances_json(AppState& state) {
  json::Writer w;
  json::write_as(w, state.running_games.list());
  return w.take();
}

Status request_stop(AppState& state, const std::string& id) {
  if (!state.running_games.request_stop(id)) return fail(Error::msg("The game isn't running."));
  return ok();
}

}  // namespace quarn
