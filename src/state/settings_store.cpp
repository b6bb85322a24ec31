#include "state/settings_store.hpp"

#include "util/text.hpp"

namespace quarn {

Status SettingsSlot::store_locked(const std::filesystem::path& file, Settings s) {
  TRY(write_settings_file(file, s));
  reset(std::move(s));
  return ok();
}

Status SettingsSlot::store(const std::filesystem::path& file, Settings s) {
  std::lock_guard store(store_lock_);
  return store_locked(file, std::move(s));
}

Result<Settings> SettingsSlot::update(const std::filesystem::path& file,
                                      const std::function<void(Settings&)>& change) {
  std::lock_guard store(store_lock_);
  Settings s = copy();
  change(s);
  TRY(store_locked(file, s));
  return s;
}

std::filesystem::path settings_file(const AppState& state) {
  return state.data_dir / "settings.json";
}

Settings clone_settings(const AppState& state) {
  return state.settings.copy();
}

Status store_settings(AppState& state, Settings s) {
  return state.settings.store(settings_file(state), std::move(s));
}

Result<Settings> update_settings(AppState& state, const std::function<void(Settings&)>& change) {
  return state.settings.update(settings_file(state), change);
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
