#pragma once
// The contexts the command families (and the wiring and the bridge) give
// the subsystems: each a view of the parts of the application state that
// one subsystem's functions use, made at the call from the state the call
// runs on. A view made from a reference lasts as long as that call; the
// held ones keep the whole state alive, for work that outlives its call.

#include <memory>
#include <utility>

#include "state/app_state.hpp"
#include "state/core.hpp"

namespace quarn {

struct Accounts;         // auth/refresh.hpp
struct SecretStore;      // auth/secret_store.hpp
struct Importer;         // importer/import.hpp
struct Installer;        // minecraft/install/install.hpp
struct Launcher;         // minecraft/launch/launch.hpp
struct GameHost;         // minecraft/launch/game_host.hpp
struct PresenceSources;  // presence/presence_loop.hpp
struct Updater;          // update/updater.hpp

Folders folders(AppState& state);
Services services(const AppState& state);
Core core(AppState& state);
Accounts accounts(AppState& state);
SecretStore secret_store(const AppState& state);
Installer installer(AppState& state);
Importer importer(AppState& state);
Updater updater(AppState& state);

// `context`, holding `state` for as long as it is held itself.
template <class Context>
std::shared_ptr<const Context> held(std::shared_ptr<AppState> state, Context context) {
  auto both = std::make_shared<const std::pair<std::shared_ptr<AppState>, Context>>(
      std::move(state), std::move(context));
  return std::shared_ptr<const Context>(both, &both->second);
}

std::shared_ptr<const GameHost> game_host(const std::shared_ptr<AppState>& state);
std::shared_ptr<const PresenceSources> presence_sources(const std::shared_ptr<AppState>& state);
// The host it follows the game on is held.
Launcher launcher(const std::shared_ptr<AppState>& state);

}  // namespace quarn
