#pragma once
// The contexts the command families (and the wiring and the bridge) give
// the subsystems: each a view of the parts of the application state that
// one subsystem's functions use, made at the call from the state the call
// runs on.
//
// A view made from a reference lasts only as long as that call. Work that
// outlives its call (a spawned task's worker, a detached poll or loop, a
// timer, a callback kept past the call) takes its context from held() and
// nothing else: never the state or a view by reference, never the state's
// own shared pointer. The held context keeps the whole state alive and
// attaches the work to it by name, so builds with the test hooks abort,
// naming the work, if the state is ever destroyed under it
// (state/attached_work.hpp).

#include <memory>
#include <string_view>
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

// `context` for `work` (named as the player would: "an install"), holding
// `state` for as long as the context is held. `state` is made with
// make_shared, as every application state is.
template <class Context>
std::shared_ptr<const Context> held(AppState& state, Context context, std::string_view work) {
  // In this order, so that the work is detached before the state it holds
  // may go.
  struct Holding {
    std::shared_ptr<AppState> state;
    AttachedWork::Attachment attachment;
    Context context;
  };
  auto holding = std::make_shared<const Holding>(
      Holding{state.shared_from_this(), state.attached_work.attach(work), std::move(context)});
  return std::shared_ptr<const Context>(holding, &holding->context);
}

// Held: each is given to work that outlives its call.
std::shared_ptr<const GameHost> game_host(AppState& state);
std::shared_ptr<const PresenceSources> presence_sources(AppState& state);
// The host it follows the game on is held.
Launcher launcher(AppState& state);

}  // namespace quarn
