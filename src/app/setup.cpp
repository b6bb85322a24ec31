#include "app/setup.hpp"

#include <chrono>
#include <future>

#include "access/own_folders.hpp"
#include "app/leftovers.hpp"
#include "app/subsystems.hpp"
#include "auth/client_id.hpp"
#include "commands/contexts.hpp"
#include "platform/folders.hpp"
#include "platform/fs.hpp"
#include "platform/keep_aside.hpp"
#include "platform/known_folders.hpp"
#include "platform/path_queries.hpp"
#include "platform/permissions.hpp"
#include "platform/program_dir.hpp"
#include "platform/temporaries.hpp"
#include "presence/presence_loop.hpp"
#include "state/settings_store.hpp"
#include "update/updater.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

Status create_data_dir(const fs::path& dir) {
  const bool existed = is_folder_at(dir);
  TRY(make_dirs(dir));
  // The folder holds the account store and tokens: keep it the user's own.
  if (!existed) (void)set_permissions(dir, 0700);
  return ok();
}

Settings load_settings(const fs::path& file) {
  auto text = read_file(file);
  if (!text) return default_settings();
  auto parsed = parse_settings(*text);
  if (parsed) return sanitize_settings(std::move(*parsed));
  // The defaults will be written over it at the next store: keep the player's
  // file aside first so nothing of it is lost.
  keep_aside(file);
  return default_settings();
}

void migrate_client_id(Settings& s, const fs::path& file) {
  if (!s.msa_client_id) return;
  if (trim_unicode_ws(*s.msa_client_id) != default_msa_client_id()) return;
  s.msa_client_id.reset();
  (void)write_settings_file(file, s);
}

std::shared_future<void> spawn_game_folder_sweep(Runtime& runtime, fs::path data_dir,
                                                 fs::path game_dir,
                                                 std::chrono::system_clock::time_point started) {
  auto swept = std::make_shared<std::promise<void>>();
  std::shared_future<void> done = swept->get_future().share();
  runtime.spawn_blocking(
      [swept, data_dir = std::move(data_dir), game_dir = std::move(game_dir), started] {
        sweep_game_folders(data_dir, game_dir, started);
        swept->set_value();
      });
  return done;
}

}  // namespace

Result<Application> setup_app(const AppHandle& app, const SetupOptions& options) {
  // The files this run writes are stamped by the same clock, never earlier.
  const auto started = file_clock_now();
  auto data_dir = TRY(app_data_dir());
  TRY(create_data_dir(data_dir));

  const fs::path settings_file = data_dir / "settings.json";
  Settings settings = load_settings(settings_file);
  migrate_client_id(settings, settings_file);
  const fs::path game_dir = game_data_dir_of(settings, data_dir);
  remove_leftovers(data_dir, game_dir, started);
  auto instances_swept = spawn_game_folder_sweep(*app.runtime, data_dir, game_dir, started);

  auto client = TRY(HttpClient::create(options.http));

  auto state = std::make_shared<AppState>();
  state->app_handle = app;
  state->data_dir = data_dir;
  if (auto dir = program_dir()) state->resource_dir = *dir;
  state->settings.reset(std::move(settings));
  state->client = std::move(client);
  state->task_registry.set_app(app);
  state->endpoints = options.endpoints;
  state->credentials = options.credentials;
  state->featured_servers = options.featured_servers;
  auto commands = std::make_shared<const CommandTable>(install_subsystems(*state));
  if (!options.update_key.empty()) state->updater->key_base64 = options.update_key;

  allow_asset_dirs(folders(*state), *state->app_handle.shell);

  spawn_presence_loop(presence_sources(state), options.presence_stop);
  return Application{std::move(state), std::move(commands), std::move(instances_swept)};
}

void handle_exit(const std::shared_ptr<AppState>& state) {
  if (!state) return;
  constexpr std::chrono::milliseconds deadline{1000};
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  state->app_handle.runtime->spawn([state, done] {
    clear_presence(state->presence.get(), deadline);
    done->set_value();
  });
  // Beside the clear: no recorder thread may still run the encoder or the
  // display connection while the program's statics are destroyed.
  if (state->clip_recorders) state->clip_recorders->stop_all(deadline);
  // The clear keeps its own deadline; the margin only guards against a clear
  // that forgets to.
  finished.wait_for(deadline + std::chrono::milliseconds(200));
}

}  // namespace quarn
