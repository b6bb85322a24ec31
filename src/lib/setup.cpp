/*
 * Brings up the shared application state and winds it down at exit. setup_app prepares the data
 * folder, settings and HTTP client first, so a failure there leaves no half-built state, then
 * fills the state, grants folders and starts the presence loop. Hooks are looked up in
 * neighbours() at the moment of use, so the subsystems must have registered before setup_app runs.
 */
#include "lib/setup.hpp"

#include <future>

#include "lib/neighbours.hpp"
#include "platform/known_folders.hpp"
#include "state/settings_store.hpp"
#include "util/fs.hpp"
#include "util/keep_aside.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

Status create_data_dir(const fs::path& dir) {
  std::error_code ec;
  // Noted before creation, since only a folder made here gets its permissions replaced; an
  // existing one keeps the mode it has.
  const bool existed = fs::is_directory(dir, ec);
  fs::create_directories(dir, ec);
  if (ec) return fail(Error(ec));
  // The folder holds the account store and tokens: keep it the user's own.
  if (!existed) fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
  return ok();
}

Settings load_settings(const fs::path& file) {
  auto text = read_file(file);
  // A file that can't be read gives the defaults and is not kept aside; that is only for text that
  // was read but did not parse.
  if (!text) return default_settings();
  auto parsed = parse_settings(*text);
  if (parsed) return sanitize_settings(std::move(*parsed));
  // The defaults will be written over it at the next store: keep the player's
  // file aside first so nothing of it is lost.
  keep_aside(file);
  return default_settings();
}

void migrate_client_id(Settings& s, const fs::path& file) {
  const auto& builtin = neighbours().default_msa_client_id;
  if (!builtin || !s.msa_client_id) return;
  // Only a stored id equal to the built-in one is dropped: with "abc" built in, " abc " is cleared
  // and "xyz" stays. The in-memory change holds even if the write below fails.
  if (trim_unicode_ws(*s.msa_client_id) != builtin()) return;
  s.msa_client_id.reset();
  (void)write_settings_file(file, s);
}

void grant(AppState& state, const fs::path& dir) {
  if (!dir.is_absolute()) return;  // would resolve against the working folder
  Shell& shell = *state.app_handle.shell;
  (void)shell.allow_asset_dir(dir.lexically_normal());
  std::error_code ec;
  // Resolves symbolic links, so a folder reached through a link is granted under both its given
  // and its real path. It fails for a folder that does not exist, leaving just the first grant.
  fs::path canon = fs::canonical(dir, ec);
  if (!ec && canon != dir.lexically_normal()) (void)shell.allow_asset_dir(canon);
}

}  // namespace

Result<std::shared_ptr<AppState>> setup_app(const AppHandle& app, const SetupOptions& options) {
  auto data_dir = app_data_dir();
  if (!data_dir) return fail(data_dir.error());
  if (auto made = create_data_dir(*data_dir); !made) return fail(made.error());

  const fs::path settings_file = *data_dir / "settings.json";
  Settings settings = load_settings(settings_file);
  migrate_client_id(settings, settings_file);

  auto client = HttpClient::create(options.http);
  if (!client) return fail(client.error());

  auto state = std::make_shared<AppState>();
  state->app_handle = app;
  state->data_dir = *data_dir;
  state->settings = std::move(settings);
  state->client = std::move(*client);
  state->task_registry.app_handle = app;
  state->endpoints = options.endpoints;

  // Must follow the assignments above: the grants use the state's shell handle and data folder.
  allow_asset_dirs(*state);

  std::error_code ec;
  fs::remove_all(*data_dir / "cache" / "clips", ec);

  if (const auto& spawn = neighbours().spawn_presence_loop) spawn(state);
  return state;
}

void allow_asset_dirs(AppState& state) {
  grant(state, state.data_dir);
  grant(state, game_data_dir(state));
  for (const auto& dir : instance_game_dirs(state))
    if (!is_blank(dir)) grant(state, fs::path(dir));
}

void handle_exit(const std::shared_ptr<AppState>& state) {
  if (!state) return;
  const auto& clear = neighbours().clear_presence;
  if (!clear) return;
  constexpr std::chrono::milliseconds deadline{1000};
  // Shared with the worker, so a clear that outlasts the wait still has a live promise to set
  // after this function has returned. The wait ends after 1000 + 200 = 1200 ms at the latest.
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  state->app_handle.runtime->spawn([state, done, clear] {
    clear(*state, deadline);
    done->set_value();
  });
  // The clear keeps its own deadline; the margin only guards against a clear
  // that forgets to.
  finished.wait_for(deadline + std::chrono::milliseconds(200));
}

}  // namespace quarn
