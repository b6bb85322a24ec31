/*
 * Builds the context each subsystem works on from the parts of one AppState. The small views nest:
 * core holds folders and services, and accounts, installer and importer each start from core. The
 * game host and the presence sources go through held() because their work outlives the call, and
 * the launcher carries such a held host beside its plain views. Members dereferenced here, such as
 * manifest_cache, presence and updater, must be set before the function that uses them is called.
 */
#include "commands/contexts.hpp"

#include "auth/refresh.hpp"
#include "auth/secret_store.hpp"
#include "importer/import.hpp"
#include "minecraft/install/install.hpp"
#include "minecraft/launch/game_host.hpp"
#include "minecraft/launch/launch.hpp"
#include "presence/presence_loop.hpp"
#include "update/updater.hpp"

namespace quarn {

Folders folders(AppState& state) {
  return {state.data_dir, state.settings};
}

Services services(const AppState& state) {
  return {state.client, state.endpoints};
}

Core core(AppState& state) {
  return {{folders(state), services(state)},
          state.app_handle,
          state.task_registry,
          state.download_claims};
}

Accounts accounts(AppState& state) {
  return {core(state), state.credentials};
}

SecretStore secret_store(const AppState& state) {
  return {state.data_dir, state.credentials};
}

Installer installer(AppState& state) {
  return {core(state), *state.manifest_cache, state.seams.loaders};
}

// The importer seam goes in as a raw pointer that stays owned by the state, and it is not
// dereferenced here, unlike the manifest cache beside it.
Importer importer(AppState& state) {
  return {core(state), *state.manifest_cache, state.running_games, state.importer.get()};
}

Updater updater(AppState& state) {
  return {services(state), state.app_handle, state.data_dir, state.running_games, *state.updater};
}

std::shared_ptr<const GameHost> game_host(AppState& state) {
  return held(state,
              GameHost{folders(state), state.app_handle, state.running_games, *state.presence,
                       state.seams.memories, state.seams.media, state.seams.servers},
              "a running game");
}

std::shared_ptr<const PresenceSources> presence_sources(AppState& state) {
  return held(
      state,
      PresenceSources{folders(state), state.app_handle, *state.presence, state.seams.servers},
      "the presence loop");
}

// Every call makes a new held host, so "a running game" stays attached to the state until the last
// copy of that host is released.
Launcher launcher(AppState& state) {
  return {installer(state),   state.credentials, *state.cosmetics_session,
          state.resource_dir, state.seams.proof, game_host(state)};
}

}  // namespace quarn
