#pragma once
// The one-time setup step and the exit handling, shared by the window and the
// headless runner.

#include <memory>

#include "net/http_client.hpp"
#include "state/app_state.hpp"

namespace quarn {

struct SetupOptions {
  Endpoints endpoints = Endpoints::defaults();
  HttpConfig http;  // the shipped client's settings by default
};

// Builds the shared state: the app data folder, the settings, the HTTP
// client, the asset grants, the presence loop. Fails only before the state
// exists (folder or client).
Result<std::shared_ptr<AppState>> setup_app(const AppHandle& app, const SetupOptions& options = {});

// Grants the web UI read access to the program's folders. Never fails.
void allow_asset_dirs(AppState& state);

// At exit: clears the rich presence, waiting at most about a second.
void handle_exit(const std::shared_ptr<AppState>& state);

}  // namespace quarn
