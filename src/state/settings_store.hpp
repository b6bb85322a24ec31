#pragma once
// Reading and replacing the held settings record.

#include <filesystem>
#include <functional>

#include "state/folders.hpp"
#include "tasks/app_handle.hpp"

namespace quarn {

// settings.json in the app data folder.
std::filesystem::path settings_file(const Folders& folders);
Settings clone_settings(const Folders& folders);
// Writes settings.json, then swaps the held record; on failure nothing changes.
Status store_settings(const Folders& folders, Settings s);
// For native-side writers: applies `change` to the current record and stores
// it, all under one writer lock, and returns the stored record. Changes of
// several writers at once never lose each other. `change` runs under that
// lock: it must not store settings itself.
Result<Settings> update_settings(const Folders& folders,
                                 const std::function<void(Settings&)>& change);
// The stored record, after a change the page did not make itself.
inline constexpr Event<Settings> kSettingsChanged{"settings://changed"};
Status emit_settings_changed(const AppHandle& app, const Settings& s);
// The effective game data folder: gameDataDir trimmed of Unicode white space
// when set and not blank, else the app data folder.
std::filesystem::path game_data_dir(const Folders& folders);
std::filesystem::path game_data_dir_of(const Settings& s, const std::filesystem::path& data_dir);

}  // namespace quarn
