#pragma once
// What the setup step, the path guard and the exit handling need of
// subsystems that are built apart from them. Each subsystem fills its slot
// when it registers itself; an empty slot means the subsystem isn't there.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quarn {

struct AppState;

struct Neighbours {
  // Every instance's own game folder (`gameDir` as stored, when set, blanks
  // included), read from disk on each call.
  std::function<std::vector<std::string>(const AppState&)> instance_game_dirs;
  // The built-in sign-in client id.
  std::function<std::string()> default_msa_client_id;
  // Starts the rich-presence loop for the rest of the run.
  std::function<void(std::shared_ptr<AppState>)> spawn_presence_loop;
  // Clears the rich presence, giving up after `deadline`.
  std::function<void(AppState&, std::chrono::milliseconds deadline)> clear_presence;
};

Neighbours& neighbours();

std::vector<std::string> instance_game_dirs(const AppState& state);

}  // namespace quarn
