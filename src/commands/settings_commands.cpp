/*
 * Gives, saves and resets the launcher's settings, with most of the care spent on the game data
 * folder. A save is cleaned, compared with what is held, checked, stored, and only then announced
 * to the parts that depend on it. A refusal at any check leaves the held settings as they were. A
 * reset starts from the defaults but carries over the values that tie the launcher to its folder,
 * account and instance.
 */
#include <fmt/format.h>

#include "access/own_folders.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "platform/folders.hpp"
#include "platform/fs.hpp"
#include "presence/presence_state.hpp"
#include "state/settings_store.hpp"
#include "util/chosen_folder.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

struct SaveSettingsArgs {
  Settings settings;
  static ArgFields<SaveSettingsArgs> fields() {
    return {arg("settings", &SaveSettingsArgs::settings)};
  }
};

// Tries the folder the setting will resolve to (trimmed), so the folder that
// passed is the one that gets used.
Status probe_game_data_dir(const Settings& s, const std::filesystem::path& data_dir) {
  const auto dir = game_data_dir_of(s, data_dir);
  auto refuse = [](const Error& e) {
    return fail(Error::msg(fmt::format("Quarn can't write to that folder: {}", e.detail())));
  };
  // The folder is created if it is missing, so a folder that is later refused for writing may
  // already exist.
  if (auto made = make_dirs(dir); !made) return refuse(made.error());
  // Creating a folder or finding it there doesn't prove that files can be written in it, so a
  // small file is written and then removed. Failing to remove it doesn't fail the check.
  const auto probe = dir / ".quarn-write-test";
  // write_atomic reports errno text already; keep the wording of the rest.
  if (auto w = write_atomic(probe, "ok", Durability::Cache); !w) return refuse(w.error());
  (void)remove_entry(probe);
  return ok();
}

// Unset and blank both count as no folder named, so neither is checked or probed.
bool names_game_data_dir(const Settings& s) {
  return s.game_data_dir && !is_blank(*s.game_data_dir);
}

// Only a new folder is checked: one stored by an earlier version stays
// usable for the saves of other settings.
Status check_new_game_data_dir(const Settings& s, const std::filesystem::path& data_dir) {
  if (is_usable_chosen_folder(game_data_dir_of(s, data_dir))) return ok();
  return fail(Error::msg("The game data folder must be a full path, not the root of the disk."));
}

Result<Settings> get_settings(AppState& state, const NoArgs&) {
  return clone_settings(folders(state));
}

Result<Settings> save_settings(AppState& state, const SaveSettingsArgs& args) {
  Settings next = sanitize_settings(args.settings);
  // Compared before the store below, since afterwards the held settings would already be the new
  // ones and no change would show.
  const bool folder_changed = clone_settings(folders(state)).game_data_dir != next.game_data_dir;
  if (folder_changed && names_game_data_dir(next))
    TRY(check_new_game_data_dir(next, state.data_dir));
  // Probed on every save that names a folder, changed or not, so a folder that has since become
  // unwritable refuses even a save of some other setting.
  if (names_game_data_dir(next)) TRY(probe_game_data_dir(next, state.data_dir));
  TRY(store_settings(folders(state), next));
  state.presence->wake();
  // Must follow the store: the folders to allow are worked out from the settings held in the
  // state, which before it still name the old folder.
  if (folder_changed) allow_asset_dirs(folders(state), *state.app_handle.shell);
  // The cleaned settings go back, which may differ from what the page sent.
  return next;
}

Result<Settings> reset_settings(AppState& state, const NoArgs&) {
  const Settings held = clone_settings(folders(state));
  Settings next = default_settings();
  // These four are kept from the held settings. As the folder stays the same, it needs no probe
  // and no new access here.
  next.game_data_dir = held.game_data_dir;
  next.msa_client_id = held.msa_client_id;
  next.active_account = held.active_account;
  next.selected_instance = held.selected_instance;
  next.onboarded = true;
  TRY(store_settings(folders(state), next));
  return next;
}

}  // namespace

void add_settings_commands(CommandTable& table) {
  table.add("get_settings", Runs::Sync, get_settings);
  table.add("save_settings", Runs::Sync, save_settings);
  table.add("reset_settings", Runs::Sync, reset_settings);
}

}  // namespace quarn
