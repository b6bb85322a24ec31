#include "state/settings_store.hpp"

#include <mutex>
#include <shared_mutex>

#include "util/text.hpp"

namespace quarn {

namespace {

// Call with settings_store_lock held: the file and the held record then
// always end with the same record.
Status store_locked(AppState& state, Settings s) {
  if (auto written = write_settings_file(state.data_dir / "settings.json", s); !written)
    return written;
  std::unique_lock lock(state.settings_lock);
  state.settings = std::move(s);
  return ok();
}

}  // namespace

Settings clone_settings(const AppState& state) {
  std::shared_lock lock(state.settings_lock);
  return state.settings;
}

Status store_settings(AppState& state, Settings s) {
  std::lock_guard store(state.settings_store_lock);
  return store_locked(state, std::move(s));
}

Result<Settings> update_settings(AppState& state, const std::function<void(Settings&)>& change) {
  std::lock_guard store(state.settings_store_lock);
  Settings s = clone_settings(state);
  change(s);
  if (auto stored = store_locked(state, s); !stored) return fail(stored.error());
  return s;
}

Status emit_settings_changed(const AppHandle& app, const Settings& s) {
  return app.emit("settings://changed", compact_settings(s));
}

std::filesystem::path game_data_dir(const AppState& state) {
  return game_data_dir_of(clone_settings(state), state.data_dir);
}

std::filesystem::path game_data_dir_of(const Settings& s, const std::filesystem::path& data_dir) {
  if (s.game_data_dir) {
    std::string_view dir = trim_unicode_ws(*s.game_data_dir);
    // Used as written: "/" already is this platform's separator, and the
    // folder is neither made absolute nor checked here.
    if (!dir.empty()) return std::filesystem::path(dir);
  }
  return data_dir;
}

}  // namespace quarn
