// Commands that list, read, create, edit, back up, delete and duplicate
// instances.

#include "access/own_folders.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "commands/replies.hpp"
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

Result<std::string> list_instances(AppState& state, const Args&) {
  std::string out = "[";
  bool first = true;
  for (Instance& i : scan_instances(folders(state))) {
    if (!first) out += ',';
    first = false;
    write_instance_view(instance_view(folders(state), state.running_games, std::move(i)), out);
  }
  out += ']';
  return out;
}

Result<std::string> get_instance(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto record = TRY(load_instance(folders(state), id));
  return instance_view_json(instance_view(folders(state), state.running_games, std::move(record)));
}

Result<std::string> create_instance_cmd(AppState& state, const Args& args) {
  auto req = TRY(args.record<CreateInstance>(
      "req", [](const json::Node& n) { return create_request_from_node(n, json::Road::Value); }));
  auto created = TRY(create_instance(folders(state), req));
  auto stored =
      TRY(update_settings(folders(state), [&](Settings& s) { s.selected_instance = created.id; }));
  (void)emit_settings_changed(state.app_handle, stored);
  return instance_view_json(instance_view(folders(state), state.running_games, std::move(created)));
}

// A blank folder means the instance's own; only a new folder is checked, so
// one stored by an earlier version does not block the other edits.
Status check_new_game_dir(const Instance& stored, const Instance& edit) {
  if (edit.game_dir == stored.game_dir || !edit.game_dir || is_blank(*edit.game_dir)) return ok();
  if (is_usable_chosen_folder(*edit.game_dir)) return ok();
  return fail(
      Error::msg("The instance's game folder must be a full path, not the root of the disk."));
}

Result<std::string> update_instance(AppState& state, const Args& args) {
  auto edit = TRY(args.record<Instance>(
      "instance", [](const json::Node& n) { return instance_from_node(n, json::Road::Value); }));
  auto stored = TRY(load_instance(folders(state), edit.id));
  TRY(check_new_game_dir(stored, edit));
  auto updated =
      TRY(apply_instance_edit(stored, std::move(edit), memory_bounds(total_memory_bytes())));
  TRY(save_instance(folders(state), updated));
  if (updated.game_dir != stored.game_dir)
    allow_asset_dirs(folders(state), *state.app_handle.shell);
  return instance_view_json(instance_view(folders(state), state.running_games, std::move(updated)));
}

Result<std::string> backup_instance_cmd(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto path = TRY(backup_instance(core(state), id));
  return text_reply(path);
}

Result<std::string> delete_instance_cmd(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  TRY(delete_instance(core(state), state.running_games, id));
  return null_reply();
}

Result<std::string> duplicate_instance_cmd(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto name = TRY(args.text("name"));
  auto view = TRY(duplicate_instance(core(state), state.running_games, id, name));
  return instance_view_json(std::move(view));
}

}  // namespace

void add_instance_commands(CommandTable& table) {
  const auto id = arg<std::string>("id");
  table.add("list_instances", Runs::Sync, list_instances, {returns<std::vector<InstanceView>>()});
  table.add("get_instance", Runs::Sync, get_instance, {returns<InstanceView>(), {id}});
  table.add("create_instance", Runs::Sync, create_instance_cmd,
            {returns<InstanceView>(), {arg<CreateInstance>("req")}});
  table.add("update_instance", Runs::Sync, update_instance,
            {returns<InstanceView>(), {arg<Instance>("instance")}});
  table.add("backup_instance", Runs::Async, backup_instance_cmd, {returns<std::string>(), {id}});
  table.add("delete_instance", Runs::Async, delete_instance_cmd, {returns<std::nullptr_t>(), {id}});
  table.add("duplicate_instance", Runs::Async, duplicate_instance_cmd,
            {returns<InstanceView>(), {id, arg<std::string>("name")}});
}

}  // namespace quarn
