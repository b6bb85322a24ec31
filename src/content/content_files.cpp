/*
 * Carries out the player's changes to content files. Each operation loads the instance first and
 * works from its game folder. Keys pass through the rules of content_key before they become paths,
 * and moves never replace a file that is there. Restoring and emptying hold the content lock
 * across their work, because they change the trash and, for a restore, the index; switching and
 * importing touch only the content files and take no lock.
 */
#include "content/content_files.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "content/content_index.hpp"
#include "content/content_key.hpp"
#include "content/content_lock.hpp"
#include "content/trash.hpp"
#include "instances/store.hpp"
#include "platform/file_moves.hpp"
#include "platform/folders.hpp"
#include "platform/fs.hpp"
#include "platform/place_file.hpp"
#include "util/paths.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

// Shared by the early look and the move itself in restore_trash, so the player reads the same
// words whichever finds the name taken.
Error target_taken(const KeyParts& parts) {
  return Error::msg(fmt::format("A file named {} already exists in {}.", parts.file, parts.folder));
}

// False when either file cannot be looked at, so a target that does not exist yet leads to a copy.
bool same_file(const fs::path& a, const fs::path& b) {
  auto x = file_info(a);
  auto y = file_info(b);
  return x && y && x->same_file(*y);
}

}  // namespace

Status set_content_enabled(const Folders& folders, std::string_view id, std::string_view key,
                           bool enabled) {
  auto instance = TRY(load_instance(folders, id));
  const fs::path game = resolve_game_dir(folders, instance);
  auto found = TRY(resolve_content_key(game, key));
  // When both names exist, resolve_content_key reports the enabled one. Enabling then ends here
  // with success, while disabling goes on and meets the taken name at the rename.
  if (found.enabled == enabled) return ok();
  auto parts = TRY(split_content_key(key));
  const fs::path folder = game / parts.folder;
  // Built from the key, which holds the enabled name whatever the file's present state:
  // "mods/a.jar" gives a.jar when enabling and a.jar.disabled when disabling.
  const fs::path target = folder / (enabled ? parts.file : disabled_name(parts.file));
  auto moved = TRY(rename_no_replace(found.path, target));
  if (moved == MoveOutcome::TargetTaken)
    return fail(Error::msg(fmt::format("Both {} and {} are in {}; remove one of them first.",
                                       parts.file, disabled_name(parts.file), parts.folder)));
  return ok();
}

Status remove_content(const Folders& folders, ContentLocks& locks, std::string_view id,
                      const std::vector<std::string>& keys) {
  auto instance = TRY(load_instance(folders, id));
  // No hold is taken around the loop; move_to_trash gets the locks anew for each key.
  for (const std::string& key : keys) TRY(move_to_trash(folders, locks, instance, key));
  return ok();
}

Status restore_trash(const Folders& folders, ContentLocks& locks, std::string_view id,
                     std::string_view trash_name) {
  auto instance = TRY(load_instance(folders, id));
  // Held from reading the list to writing it back, so no other holder's change to the trash or the
  // index falls between and is lost.
  auto held = hold_content_lock(locks, instance.id);
  std::vector<TrashItem> list = read_trash(folders, instance.id);
  auto at = std::find_if(list.begin(), list.end(),
                         [&](const TrashItem& i) { return i.trash_name == trash_name; });
  if (at == list.end()) return fail(Error::msg("Item not found in trash"));
  // Taken out before the erase, which makes `at` invalid. The shortened list is only in memory
  // until the last line writes it.
  TrashItem item = std::move(*at);
  list.erase(at);

  // trash.json is a file anyone can edit: its names must not reach outside
  // the trash folder or the content folders.
  auto parts = split_content_key(item.key);
  if (!parts || !is_one_file_name(item.trash_name)) return fail(Error::msg("Invalid key"));

  const fs::path folder = resolve_game_dir(folders, instance) / parts->folder;
  const fs::path target = folder / (item.was_enabled ? parts->file : disabled_name(parts->file));
  // Looking first fails before any folder is made. It does not replace the check after the move,
  // since a file may appear in between.
  if (TRY(anything_at(target))) return fail(target_taken(*parts));
  TRY(make_dirs(folder));
  auto moved = TRY(move_no_replace(trash_dir(folders, instance.id) / item.trash_name, target));
  if (moved == MoveOutcome::TargetTaken) return fail(target_taken(*parts));

  // The index is saved before the list, so a failed save leaves the item listed with its entry
  // still in the trash record. An item trashed without an entry skips the index.
  if (item.entry) {
    ContentIndex index = load_content_index(folders, instance.id);
    index.insert_or_assign(item.key, std::move(*item.entry));
    TRY(save_content_index(folders, instance.id, index));
  }
  return write_trash(folders, instance.id, list);
}

Status empty_trash(const Folders& folders, ContentLocks& locks, std::string_view id) {
  auto instance = TRY(load_instance(folders, id));
  auto held = hold_content_lock(locks, instance.id);
  const fs::path folder = trash_dir(folders, instance.id);
  if (!TRY(anything_at(folder))) return ok();
  return remove_tree(folder);
}

Result<std::uint64_t> import_content_files(const Folders& folders, std::string_view id,
                                           std::string_view project_type,
                                           const std::vector<std::string>& paths) {
  auto instance = TRY(load_instance(folders, id));
  const std::string kind_folder = TRY(content_folder(project_type));
  const fs::path folder = resolve_game_dir(folders, instance) / kind_folder;
  TRY(make_dirs(folder));
  // Decides the ending for all paths: .jar for mods, .zip for the other two kinds.
  const bool mods = kind_folder == "mods";
  std::uint64_t copied = 0;
  for (const std::string& path : paths) {
    const fs::path source(path);
    const fs::path name = source.filename();
    const std::string shown = path_text(name);
    // Checked inside the loop, so a wrong name stops the import only when its turn comes. The
    // lowered name is used for the test alone; "A.JAR" is accepted and keeps its spelling on disk.
    if (!unicode_lower(shown).ends_with(mods ? ".jar" : ".zip"))
      return fail(
          Error::msg(fmt::format("{} isn't a {}.", shown, mods ? "mod (.jar)" : "pack (.zip)")));
    const fs::path target = folder / name;
    // A file picked from the folder itself is already in place; copying it
    // onto itself could only cut it.
    if (!same_file(source, target)) TRY(place_copy(source, target));
    // Counts files already in place too: three paths, one of them from the folder itself, return
    // 3.
    ++copied;
  }
  return copied;
}

}  // namespace quarn
