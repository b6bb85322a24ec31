#include "app/setup.hpp"

#include <chrono>
#include <future>

#include "access/own_folders.hpp"
#include "app/subsystems.hpp"
#include "auth/client_id.hpp"
#include "capture/clip_recorder.hpp"
#include "commands/contexts.hpp"
#include "importer/modrinth_app.hpp"
#include "instances/unfinished.hpp"
#include "platform/dir_listing.hpp"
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

// What runs killed mid-write left behind: write_atomic's temporaries beside
// our records, libzip's beside a backup, the clip folders of recorders that
// are gone and the copies of another launcher's database a scan made. Only
// our own folders are listed (one listing each), never a game folder the
// player chose; anything this run or a writer still at work (another copy of
// the program) holds or made is locked, or younger than `started`, and stays.
void remove_leftovers(const fs::path& data_dir, const fs::path& game_dir,
                      std::chrono::system_clock::time_point started) {
  std::vector<fs::path> records{data_dir, data_dir / "backgrounds"};
  // A relative game folder would be looked for under the working folder.
  if (game_dir.is_absolute()) {
    records.push_back(game_dir / "memories");
    remove_stale_temporaries(game_dir / "backups", TemporaryKind::Archive, started);
  }
  for (const fs::path& dir : records)
    remove_stale_temporaries(dir, TemporaryKind::AtomicWrite, started);
  remove_abandoned_clip_folders(data_dir / "cache" / "clips", started);
  remove_abandoned_private_temp_dirs(kAppDbCopyPrefix, started);
}

// The same in the instances folder: the instances whose build a killed run
// cut short, and write_atomic's temporaries at any depth of every instance
// folder (an install places files in the game folder by that pattern). That
// walks every instance's whole tree, so it runs beside the start, off the
// thread that shows the window; nothing of this run is old enough for it.
void sweep_instances(const fs::path& game_dir, std::chrono::system_clock::time_point started) {
  if (!game_dir.is_absolute()) return;
  const fs::path instances = game_dir / "instances";
  remove_unfinished_instances(instances, started);
  auto listing = list_dir(instances, Links::Follow);
  if (!listing) return;
  for (const DirEntry& entry : listing->entries) {
    // A linked instance folder is swept where it points, but not below.
    if (entry.info.kind == FileKind::Symlink)
      remove_stale_temporaries(instances / entry.name, TemporaryKind::AtomicWrite, started);
    else if (entry.info.is_directory())
      remove_stale_temporaries_below(instances / entry.name, TemporaryKind::AtomicWrite, started);
  }
}

std::shared_future<void> spawn_instance_sweep(Runtime& runtime, fs::path game_dir,
                                              std::chrono::system_clock::time_point started) {
  auto swept = std::make_shared<std::promise<void>>();
  std::shared_future<void> done = swept->get_future().share();
  runtime.spawn_blocking([swept, game_dir = std::move(game_dir), started] {
    sweep_instances(game_dir, started);
    swept->set_value();
  });
  return done;
}

}  // namespace

Result<Application> setup_app(const AppHandle& app, const SetupOptions& options) {
  const auto started = std::chrono::system_clock::now();
  auto data_dir = TRY(app_data_dir());
  TRY(create_data_dir(data_dir));

  const fs::path settings_file = data_dir / "settings.json";
  Settings settings = load_settings(settings_file);
  migrate_client_id(settings, settings_file);
  const fs::path game_dir = game_data_dir_of(settings, data_dir);
  remove_leftovers(data_dir, game_dir, started);
  auto instances_swept = spawn_instance_sweep(*app.runtime, game_dir, started);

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
