#pragma once
// The one-time setup step and the exit handling, shared by the window and the
// headless runner.

#include <atomic>
#include <future>
#include <memory>

#include "commands/router.hpp"
#include "net/http_client.hpp"
#include "servers/featured_servers.hpp"
#include "state/app_state.hpp"

namespace quarn {

struct SetupOptions {
  Endpoints endpoints = Endpoints::defaults();
  HttpConfig http;  // the shipped client's settings by default
  // Where the sealed store's key lives; empty means the desktop's own.
  std::shared_ptr<CredentialStore> credentials;
  // Ends the presence loop once set and the loop is woken. The program's
  // loop runs for the whole process; tests that set up several states in
  // one process end each one's, so an old loop never talks to a later
  // test's Discord.
  std::shared_ptr<std::atomic<bool>> presence_stop;
  // The key updates must be signed with, in the build's form; empty means
  // the build's own (test runs sign with a key of their own).
  std::string update_key;
  // The featured servers in place of the program's own; empty means its own.
  std::shared_ptr<const FeaturedTable> featured_servers;
};

// The application as the setup step leaves it: the shared state, wired, and
// every command of the run.
struct Application {
  std::shared_ptr<AppState> state;
  std::shared_ptr<const CommandTable> commands;
  // Ready once the sweep of the trees (what killed builds left, and our
  // temporaries in the instances, the cache, versions, libraries, assets and
  // runtimes) is done: it walks them whole, so it runs on the blocking pool
  // beside the start. A runner that ends soon after it starts waits for it.
  std::shared_future<void> instances_swept;
};

// Builds the shared state (the app data folder, the settings, the HTTP
// client), removes what earlier runs were killed over (a few folder
// listings, and the sweep of the trees beside the start: app/leftovers.hpp),
// wires the subsystems, grants the web UI its folders and starts the
// presence loop. Fails only before the state exists (folder or client).
Result<Application> setup_app(const AppHandle& app, const SetupOptions& options = {});

// At exit: clears the rich presence, waiting at most about a second.
void handle_exit(const std::shared_ptr<AppState>& state);

}  // namespace quarn
