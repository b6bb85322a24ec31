#pragma once
// The one state object of the running program, built once by the setup step
// and shared by every command, task and loop.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "cosmetics/session_token.hpp"
#include "net/endpoints.hpp"
#include "state/app_handle.hpp"
#include "state/settings.hpp"
#include "tasks/sync.hpp"
#include "tasks/task.hpp"

namespace quarn {

class HttpClient;
struct RunningGame;       // the launch's entry of a running game
struct PresenceSession;   // one game shown by rich presence
class DiscordClient;      // the open Discord connection
struct CachedManifest;    // the version manifest fetched in this run
class CredentialStore;    // where the sealed account store's key lives

struct PresenceState {
  std::mutex sessions_lock;
  std::vector<std::shared_ptr<PresenceSession>> sessions;
  Notifier notifier;
  std::mutex connection_lock;  // held over a whole exchange with Discord
  std::shared_ptr<DiscordClient> connection;
};

// Always made with make_shared: detached tasks (a running game's readers, pump
// and exit watcher) keep it alive through shared_from_this().
struct AppState : std::enable_shared_from_this<AppState> {
  AppHandle app_handle;
  std::filesystem::path data_dir;

  // The settings lock guards only copies and whole-record swaps; use
  // clone_settings / store_settings / update_settings.
  mutable std::shared_mutex settings_lock;
  Settings settings;
  // Serialises whole stores so the file and the held record never disagree
  // and native read-change-store sequences do not lose each other's changes.
  std::mutex settings_store_lock;

  std::shared_ptr<HttpClient> client;
  TaskRegistry task_registry;

  std::mutex running_games_lock;
  std::map<std::string, std::shared_ptr<RunningGame>> running_games;
  std::mutex starting_lock;
  std::set<std::string> starting_instances;

  PresenceState presence;
  CosmeticsSessionSlot cosmetics_session;

  std::mutex manifest_cache_lock;  // held across a stale-cache fetch
  std::shared_ptr<CachedManifest> manifest_cache;

  std::mutex sign_in_cancel_lock;
  std::optional<Watch<bool>::Sender> sign_in_cancel;

  // The store of the sealed accounts file's key; empty means the desktop's own.
  std::shared_ptr<CredentialStore> credentials;

  Endpoints endpoints = Endpoints::defaults();
};

}  // namespace quarn
