// Switching content files on and off, the trash, and importing files.

#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "commands/replies.hpp"
#include "content/content_files.hpp"
#include "content/content_lock.hpp"
#include "content/trash.hpp"
#include "instances/store.hpp"

namespace quarn {

namespace {

Result<std::string> set_content_enabled_cmd(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto key = TRY(args.text("key"));
  auto enabled = TRY(args.flag("enabled"));
  TRY(set_content_enabled(folders(state), id, key, enabled));
  return null_reply();
}

Result<std::string> remove_content_cmd(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto keys = TRY(args.texts("keys"));
  TRY(remove_content(folders(state), *state.content_locks, id, keys));
  return null_reply();
}

Result<std::string> list_trash_cmd(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  // The instance itself is not loaded: a missing one has an empty trash.
  if (!is_valid_instance_id(id)) return fail(Error::msg("Invalid instance id"));
  json::Writer w;
  w.begin_array();
  for (const TrashItem& item : read_trash(folders(state), id)) write_node(w, item);
  w.end_array();
  return w.take();
}

Result<std::string> restore_trash_cmd(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto trash_name = TRY(args.text("trashName"));
  TRY(restore_trash(folders(state), *state.content_locks, id, trash_name));
  return null_reply();
}

Result<std::string> empty_trash_cmd(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  TRY(empty_trash(folders(state), *state.content_locks, id));
  return null_reply();
}

Result<std::string> import_content_files_cmd(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto kind = TRY(args.text("projectType"));
  auto paths = TRY(args.texts("paths"));
  auto copied = TRY(import_content_files(folders(state), id, kind, paths));
  return std::to_string(copied);
}

}  // namespace

void add_trash_commands(CommandTable& table) {
  const auto id = arg<std::string>("id");
  table.add("set_content_enabled", Runs::Sync, set_content_enabled_cmd,
            {returns<std::nullptr_t>(), {id, arg<std::string>("key"), arg<bool>("enabled")}});
  table.add("remove_content", Runs::Sync, remove_content_cmd,
            {returns<std::nullptr_t>(), {id, arg<std::vector<std::string>>("keys")}});
  table.add("list_trash", Runs::Sync, list_trash_cmd, {returns<std::vector<TrashItem>>(), {id}});
  table.add("restore_trash", Runs::Sync, restore_trash_cmd,
            {returns<std::nullptr_t>(), {id, arg<std::string>("trashName")}});
  table.add("empty_trash", Runs::Sync, empty_trash_cmd, {returns<std::nullptr_t>(), {id}});
  table.add("import_content_files", Runs::Sync, import_content_files_cmd,
            {returns<std::uint64_t>(),
             {id, arg<std::string>("projectType"), arg<std::vector<std::string>>("paths")}});
}

}  // namespace quarn
