// Commands that list, read, create, edit, back up, delete and duplicate
// instances.

#include "access/own_folders.hpp"
#include "commands/args.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "instances/backup.hpp"
#include "instances/create.hpp"
#include "instances/delete.hpp"
#include "instances/store.hpp"
#include "platform/system_memory.hpp"
#include "state/settings_store.hpp"
#include "util/chosen_folder.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

struct CreateInstanceArgs {
  CreateInstance req;
  static ArgFields<CreateInstanceArgs> fields() {
    return {arg("req", &CreateInstanceArgs::req, create_request_from_node)};
  }
};

// The whole record comes in, but it is treated as an edit: its id finds the stored record, and the
// two are merged before anything is saved.
struct UpdateInstanceArgs {
  Instance instance;
  static ArgFields<UpdateInstanceArgs> fields() {
    return {arg("instance", &UpdateInstanceArgs::instance, instance_from_node)};
  }
};

struct DuplicateInstanceArgs {
  std::string id;
  std::string name;
  static ArgFields<DuplicateInstanceArgs> fields() {
    return {arg("id", &DuplicateInstanceArgs::id), arg("name", &DuplicateInstanceArgs::name)};
  }
};

// The scan returns plain records and not a Result, so this command has no failure of its own. Each
// record is moved into its view, which also draws on running_games.
Result<std::vector<InstanceView>> list_instances(AppState& state, const NoArgs&) {
  std::vector<InstanceView> views;
  for (Instance& i : scan_instances(folders(state)))
    views.push_back(instance_view(folders(state), state.running_games, std::move(i)));
  return views;
}

Result<InstanceView> get_instance(AppState& state, const IdArgs& args) {
  auto record = TRY(load_instance(folders(state), args.id));
  return instance_view(folders(state), state.running_games, std::move(record));
}

// The instance comes first because the settings need its id. The lambda borrows `created`, so the
// record may be moved into the view only after the settings are stored. A failure to announce the
// new settings is ignored, since they are already saved by then.
Result<InstanceView> create_instance_cmd(AppState& state, const CreateInstanceArgs& args) {
  auto created = TRY(create_instance(folders(state), args.req));
  auto stored =
      TRY(update_settings(folders(state), [&](Settings& s) { s.selected_instance = created.id; }));
  (void)emit_settings_changed(state.app_handle, stored);
  return instance_view(folders(state), state.running_games, std::move(created));
}

// A blank folder means the instance's own; only a new folder is checked, so
// one stored by an earlier version does not block the other edits.
Status check_new_game_dir(const Instance& stored, const Instance& edit) {
  // The absence test must stay ahead of the blank test, which dereferences the optional. For
  // example, a stored folder of "/games" sent back as "/games" passes at once, while a change to
  // "/other" goes on to the check below.
  if (edit.game_dir == stored.game_dir || !edit.game_dir || is_blank(*edit.game_dir)) return ok();
  if (is_usable_chosen_folder(*edit.game_dir)) return ok();
  return fail(
      Error::msg("The instance's game folder must be a full path, not the root of the disk."));
}

// Nothing is written until the new folder has passed its check and the edit has been merged over
// the stored record. The merge is given memory bounds worked out from this machine's total memory,
// so the same edit may turn out differently on another machine.
Result<InstanceView> update_instance(AppState& state, const UpdateInstanceArgs& args) {
  auto stored = TRY(load_instance(folders(state), args.instance.id));
  TRY(check_new_game_dir(stored, args.instance));
  auto updated =
      TRY(apply_instance_edit(stored, args.instance, memory_bounds(total_memory_bytes())));
  TRY(save_instance(folders(state), updated));
  // Compares the merged record, not the raw edit, with what was stored. It follows the save, so a
  // failed save leaves the window's allowed folders as they were, and edits that keep the folder
  // skip the work.
  if (updated.game_dir != stored.game_dir)
    allow_asset_dirs(folders(state), *state.app_handle.shell);
  return instance_view(folders(state), state.running_games, std::move(updated));
}

Result<std::string> backup_instance_cmd(AppState& state, const IdArgs& args) {
  return backup_instance(core(state), args.id);
}

// running_games goes along so that the deletion can take account of a game in progress;
// duplicating an instance passes it for the same purpose.
Result<std::nullptr_t> delete_instance_cmd(AppState& state, const IdArgs& args) {
  TRY(delete_instance(core(state), state.running_games, args.id));
  return nullptr;
}

Result<InstanceView> duplicate_instance_cmd(AppState& state, const DuplicateInstanceArgs& args) {
  return duplicate_instance(core(state), state.running_games, args.id, args.name);
}

}  // namespace

// The Async commands are the three that take the full core context to back up, delete or duplicate
// an instance. The others work on records and settings and run Sync.
void add_instance_commands(CommandTable& table) {
  table.add("list_instances", Runs::Sync, list_instances);
  table.add("get_instance", Runs::Sync, get_instance);
  table.add("create_instance", Runs::Sync, create_instance_cmd);
  table.add("update_instance", Runs::Sync, update_instance);
  table.add("backup_instance", Runs::Async, backup_instance_cmd);
  table.add("delete_instance", Runs::Async, delete_instance_cmd);
  table.add("duplicate_instance", Runs::Async, duplicate_instance_cmd);
}

}  // namespace quarn
