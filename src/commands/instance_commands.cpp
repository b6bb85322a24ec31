// Commands that list, read, create, edit, back up, delete and duplicate
// instances.

#include "instances/backup.hpp"
#include "instances/create.hpp"
#include "instances/delete.hpp"
#include "instances/store.hpp"
#include "commands/families.hpp"
#include "access/own_folders.hpp"
#include "platform/system_memory.hpp"
#include "state/settings_store.hpp"

namespace quarn {

namespace {

std::string json_text(std::string_view s) {
  json::Writer w;
  w.value(s);
  return w.take();
}

Result<std::string> list_instances(AppState& state, const Args&) {
  std::string out = "[";
  bool first = true;
  for (Instance& i : scan_instances(state)) {
    if (!first) out += ',';
    first = false;
    write_instance_view(instance_view(state, std::move(i)), out);
  }
  out += ']';
  return out;
}

Result<std::string> get_instance(AppState& state, const Args& args) {
  auto id = args.text("id");
  if (!id) return fail(id.error());
  auto record = load_instance(state, *id);
  if (!record) return fail(record.error());
  return instance_view_json(instance_view(state, std::move(*record)));
}

Result<std::string> create_instance_cmd(AppState& state, const Args& args) {
  auto req = args.record<CreateInstance>(
      "req", [](const json::Node& n) { return create_request_from_node(n, json::Road::Value); });
  if (!req) return fail(req.error());
  auto created = create_instance(state, *req);
  if (!created) return fail(created.error());
  auto stored = update_settings(state, [&](Settings& s) { s.selected_instance = created->id; });
  if (!stored) return fail(stored.error());
  (void)emit_settings_changed(state.app_handle, *stored);
  return instance_view_json(instance_view(state, std::move(*created)));
}

Result<std::string> update_instance(AppState& state, const Args& args) {
  auto edit = args.record<Instance>(
      "instance", [](const json::Node& n) { return instance_from_node(n, json::Road::Value); });
  if (!edit) return fail(edit.error());
  auto stored = load_instance(state, edit->id);
  if (!stored) return fail(stored.error());
  auto updated =
      apply_instance_edit(*stored, std::move(*edit), memory_bounds(total_memory_bytes()));
  if (!updated) return fail(updated.error());
  if (auto saved = save_instance(state, *updated); !saved) return fail(saved.error());
  if (updated->game_dir != stored->game_dir) allow_asset_dirs(state);
  return instance_view_json(instance_view(state, std::move(*updated)));
}

Result<std::string> backup_instance_cmd(AppState& state, const Args& args) {
  auto id = args.text("id");
  if (!id) return fail(id.error());
  auto path = backup_instance(state, *id);
  if (!path) return fail(path.error());
  return json_text(*path);
}

Result<std::string> delete_instance_cmd(AppState& state, const Args& args) {
  auto id = args.text("id");
  if (!id) return fail(id.error());
  if (auto done = delete_instance(state, *id); !done) return fail(done.error());
  return std::string("null");
}

Result<std::string> duplicate_instance_cmd(AppState& state, const Args& args) {
  auto id = args.text("id");
  if (!id) return fail(id.error());
  auto name = args.text("name");
  if (!name) return fail(name.error());
  auto view = duplicate_instance(state, *id, *name);
  if (!view) return fail(view.error());
  return instance_view_json(std::move(*view));
}

}  // namespace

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
