// Switching content files on and off, the trash, and importing files.

#include "commands/args.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "content/content_files.hpp"
#include "content/content_lock.hpp"
#include "content/trash.hpp"
#include "instances/store.hpp"

namespace quarn {

namespace {

struct ContentEnabledArgs {
  std::string id;
  std::string key;
  bool enabled = false;
  static ArgFields<ContentEnabledArgs> fields() {
    return {arg("id", &ContentEnabledArgs::id), arg("key", &ContentEnabledArgs::key),
            arg("enabled", &ContentEnabledArgs::enabled)};
  }
};

// Several files go in one call, so remove_content sees the whole list at once.
struct RemoveContentArgs {
  std::string id;
  std::vector<std::string> keys;
  static ArgFields<RemoveContentArgs> fields() {
    return {arg("id", &RemoveContentArgs::id), arg("keys", &RemoveContentArgs::keys)};
  }
};

// The trash name is looked up together with the instance id, so both are needed to point at an
// item.
struct RestoreTrashArgs {
  std::string id;
  std::string trash_name;
  static ArgFields<RestoreTrashArgs> fields() {
    return {arg("id", &RestoreTrashArgs::id), arg("trashName", &RestoreTrashArgs::trash_name)};
  }
};

// One project type covers all the paths, so files of different kinds need separate calls.
struct ImportContentArgs {
  std::string id;
  std::string project_type;
  std::vector<std::string> paths;
  static ArgFields<ImportContentArgs> fields() {
    return {arg("id", &ImportContentArgs::id), arg("projectType", &ImportContentArgs::project_type),
            arg("paths", &ImportContentArgs::paths)};
  }
};

// Like the other handlers that end in _cmd, it carries the suffix to stay distinct from the
// function it wraps.
Result<std::nullptr_t> set_content_enabled_cmd(AppState& state, const ContentEnabledArgs& args) {
  TRY(set_content_enabled(folders(state), args.id, args.key, args.enabled));
  return nullptr;
}

// Removing, restoring and emptying all pass the state's one set of content locks. A new command
// that changes the trash should pass the same set, since locks of its own would not exclude these.
Result<std::nullptr_t> remove_content_cmd(AppState& state, const RemoveContentArgs& args) {
  TRY(remove_content(folders(state), *state.content_locks, args.id, args.keys));
  return nullptr;
}

// With no instance loaded, nothing else here has tested the id, so its form is checked before
// read_trash uses it.
Result<std::vector<TrashItem>> list_trash_cmd(AppState& state, const IdArgs& args) {
  // The instance itself is not loaded: a missing one has an empty trash.
  if (!is_valid_instance_id(args.id)) return fail(Error::msg("Invalid instance id"));
  return read_trash(folders(state), args.id);
}

Result<std::nullptr_t> restore_trash_cmd(AppState& state, const RestoreTrashArgs& args) {
  TRY(restore_trash(folders(state), *state.content_locks, args.id, args.trash_name));
  return nullptr;
}

// The null answer says only that it succeeded; the page has to call list_trash for the new
// contents.
Result<std::nullptr_t> empty_trash_cmd(AppState& state, const IdArgs& args) {
  TRY(empty_trash(folders(state), *state.content_locks, args.id));
  return nullptr;
}

// Answers with the number import_content_files returns, where the other changing commands answer
// null.
Result<std::uint64_t> import_content_files_cmd(AppState& state, const ImportContentArgs& args) {
  return import_content_files(folders(state), args.id, args.project_type, args.paths);
}

}  // namespace

void add_trash_commands(CommandTable& table) {
  table.add("set_content_enabled", Runs::Sync, set_content_enabled_cmd);
  table.add("remove_content", Runs::Sync, remove_content_cmd);
  table.add("list_trash", Runs::Sync, list_trash_cmd);
  table.add("restore_trash", Runs::Sync, restore_trash_cmd);
  table.add("empty_trash", Runs::Sync, empty_trash_cmd);
  table.add("import_content_files", Runs::Sync, import_content_files_cmd);
}

}  // namespace quarn
