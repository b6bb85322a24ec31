#pragma once
// The one state object of the running program, built once by the setup step
// and shared by every command, task and loop. It holds the core services
// itself; each subsystem's own state is declared by that subsystem and made
// by its install step (install_subsystems), before anything runs.

#include <filesystem>
#include <memory>

#include "net/endpoints.hpp"
#include "state/attached_work.hpp"
#include "state/running_games.hpp"
#include "state/seams.hpp"
#include "state/settings_slot.hpp"
#include "tasks/app_handle.hpp"
#include "tasks/task.hpp"
#include "util/keyed_locks.hpp"

namespace quarn {

class HttpClient;
class CredentialStore;        // where the sealed account store's key lives
struct ManifestCache;         // minecraft/manifest/manifest.hpp
struct SignInState;           // auth/device_code.hpp
class PresenceState;          // presence/presence_state.hpp
struct CosmeticsSessionSlot;  // cosmetics/session_token.hpp
struct ContentLocks;          // content/content_lock.hpp
struct SkinLibrary;           // skins/library.hpp
struct ImporterState;         // importer/importer_state.hpp
struct UpdaterState;          // update/updater.hpp
class FeaturedTable;          // servers/featured_servers.hpp
class ClipRecorders;          // capture/clip_recorder.hpp

// Always made with make_shared: work that outlives its call (a task's
// worker, a running game's readers, pump and exit watcher) holds it through
// held() (commands/contexts.hpp), which keeps it alive.
struct AppState : std::enable_shared_from_this<AppState> {
  AppHandle app_handle;
  std::filesystem::path data_dir;
  // Where the files shipped beside the program lie ("resources/…"): the
  // program's own folder, a test's folder in tests.
  std::filesystem::path resource_dir;
  SettingsSlot settings;
  std::shared_ptr<HttpClient> client;
  TaskRegistry task_registry;
  // Files being downloaded, one writer each across every download call.
  std::shared_ptr<KeyedLocks> download_claims = std::make_shared<KeyedLocks>();
  RunningGames running_games;
  // The store of the sealed accounts file's key; empty means the desktop's own.
  std::shared_ptr<CredentialStore> credentials;
  Endpoints endpoints = Endpoints::defaults();

  // The subsystems' own state.
  std::shared_ptr<ManifestCache> manifest_cache;
  std::shared_ptr<SignInState> sign_in;
  std::shared_ptr<PresenceState> presence;
  std::shared_ptr<CosmeticsSessionSlot> cosmetics_session;
  std::shared_ptr<ContentLocks> content_locks;
  std::shared_ptr<SkinLibrary> skin_library;
  std::shared_ptr<ImporterState> importer;
  std::shared_ptr<UpdaterState> updater;
  // The featured servers in place of the program's own (test runs); empty
  // means the program's own.
  std::shared_ptr<const FeaturedTable> featured_servers;
  std::shared_ptr<ClipRecorders> clip_recorders;

  Seams seams;

  // Last, so destroyed first: the check that no work still attached to the
  // state runs before any part of it is gone.
  AttachedWork attached_work;
};

}  // namespace quarn
