/*
 * Carries out the stores of the settings slot and wraps them for code that holds a Folders. A
 * change runs from update_settings through SettingsSlot::update to store_locked, which writes the
 * file and then swaps the record. Telling the UI is a separate step: storing emits nothing, so the
 * caller follows up with emit_settings_changed where needed.
 */
#include "state/settings_store.hpp"

#include "util/text.hpp"

namespace quarn {

// The caller must hold store_lock_. TRY returns early on a failed write, so reset is never reached
// with a record the file lacks.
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
  // Calls store_locked, not store, because std::mutex can't be locked twice by one thread. `s` is
  // passed as a copy since it is returned afterwards.
  TRY(store_locked(file, s));
  return s;
}

std::filesystem::path settings_file(const Folders& folders) {
  return folders.data_dir / "settings.json";
}

Settings clone_settings(const Folders& folders) {
  return folders.settings.copy();
}

Status store_settings(const Folders& folders, Settings s) {
  return folders.settings.store(settings_file(folders), std::move(s));
}

Result<Settings> update_settings(const Folders& folders,
                                 const std::function<void(Settings&)>& change) {
  return folders.settings.update(settings_file(folders), change);
}

Status emit_settings_changed(const AppHandle& app, const Settings& s) {
  return app.emit(kSettingsChanged, s);
}

std::filesystem::path game_data_dir(const Folders& folders) {
  return game_data_dir_of(clone_settings(folders), folders.data_dir);
}

std::filesystem::path game_data_dir_of(const Settings& s, const std::filesystem::path& data_dir) {
  if (s.game_data_dir) {
    // "  /games  " gives "/games", while "   " trims to nothing and falls through to data_dir.
    std::string_view dir = trim_unicode_ws(*s.game_data_dir);
    // Used as written: "/" already is this platform's separator, and the
    // folder is neither made absolute nor checked here.
    if (!dir.empty()) return std::filesystem::path(dir);
  }
  return data_dir;
}

}  // namespace quarn
