/*
 * Ties a launch to the registry of running games and the main window to the user's settings. A
 * claim is taken first and lives in a guard, so every way out of a launch gives it back.
 */
#include "minecraft/launch/games.hpp"

#include "state/settings_store.hpp"
#include "util/json.hpp"

namespace quarn {

StartingGuard::~StartingGuard() {
  games_.release(id_);
}

Result<std::unique_ptr<StartingGuard>> claim_instance(RunningGames& games, const std::string& id) {
  // A refused claim returns before a guard exists; otherwise its destructor would release the
  // claim of another launch.
  TRY(games.claim(id));
  return std::make_unique<StartingGuard>(games, id);
}

// Window calls are best effort: their results are ignored, and without a shell nothing happens.
void apply_on_game_launch(const GameHost& host, bool launching) {
  Settings settings = clone_settings(host);
  auto& shell = host.app_handle.shell;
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

Status request_stop(RunningGames& games, const std::string& id) {
  if (!games.request_stop(id)) return fail(Error::msg("The game isn't running."));
  return ok();
}

}  // namespace quarn
