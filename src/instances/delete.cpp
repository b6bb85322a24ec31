/*
 * Removes an instance's folder, or copies one into a freshly claimed folder, with the disk work
 * handed to the runtime through run_blocking. Deleting goes through a running check, a record
 * check and the tree removal, and touches the settings last. Duplicating loads the source record,
 * opens a task and leaves the copying to duplicate_worker. The outcome then passes through
 * end_task before it becomes a view for the UI.
 */
#include "instances/delete.hpp"

#include <fmt/format.h>

#include "instances/store.hpp"
#include "instances/unfinished.hpp"
#include "platform/copy_dir.hpp"
#include "platform/folders.hpp"
#include "state/core.hpp"
#include "state/running_games.hpp"
#include "state/settings_store.hpp"
#include "tasks/task.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

Status delete_instance(const Core& core, const RunningGames& running, const std::string& id) {
  if (running.is_starting_or_running(id))
    return fail(Error::msg("Close the game before deleting this instance."));
  // The loaded record is dropped; the call is a check. It refuses an id holding a separator or
  // "..", so the folder built next lies directly in the instances folder, and it refuses a folder
  // without a readable record.
  TRY(load_instance(core, id));
  const fs::path folder = instance_dir(core, id);
  auto removed = TRY(core.app_handle.runtime->run_blocking([&folder]() -> Status {
    return remove_tree(folder);  // removes links as links
  }));
  // Two results are nested: the TRY above covers running the job, this one remove_tree's own
  // status. Without it a failed removal would still clear the selection.
  TRY(std::move(removed));
  auto stored = TRY(update_settings(core, [&id](Settings& s) {
    if (s.selected_instance == id) s.selected_instance.reset();
  }));
  (void)emit_settings_changed(core.app_handle, stored);
  return ok();
}

Result<Instance> duplicate_worker(const Folders& folders, const Instance& source,
                                  const std::string& name) {
  Instance copy = clone_instance(source);
  auto claimed = TRY(claim_instance_folder(folders, name));
  copy.id = claimed.id;
  std::string_view trimmed = trim_unicode_ws(name);
  // The name falls back but the id does not: a blank name for a copy of "Sky" gives "Sky (copy)",
  // while its folder was claimed from the blank text as "instance-" and six digits.
  copy.name = trimmed.empty() ? fmt::format("{} (copy)", source.name) : std::string(trimmed);
  copy.created_at = unix_time_ms();
  copy.last_played.reset();
  copy.imported_from.reset();
  copy.play_time_secs = 0;

  // The folder was claimed for this copy alone, so on failure it goes
  // entirely. It is marked unfinished before anything goes in, and the
  // source's instance.json is not copied, so a copy cut short (a kill
  // included) is never listed; the record is saved last.
  const fs::path from = instance_dir(folders, source.id);
  const fs::path& to = claimed.folder;
  UnfinishedInstance marked = TRY(UnfinishedInstance::mark(to));
  const fs::path source_record = from / "instance.json";
  const fs::path source_mark = from / kUnfinishedMark;
  // Whole paths are compared, so only the two files at the top of the source folder are skipped;
  // an instance.json deeper down is still copied.
  TRY(copy_dir_all(from, to,
                   [&](const fs::path& p) { return p == source_record || p == source_mark; }));
  // A custom game folder lies outside what was just copied. Its content goes into "minecraft",
  // where resolve_game_dir looks once game_dir is unset, so the copy does not share the source's
  // game files.
  if (source.game_dir && !is_blank(*source.game_dir)) {
    TRY(copy_dir_all(fs::path(*source.game_dir), to / "minecraft"));
    copy.game_dir.reset();
  }
  TRY(save_instance_in(to, copy));
  TRY(marked.finish());
  return copy;
}

Result<InstanceView> duplicate_instance(const Core& core, const RunningGames& running,
                                        const std::string& id, const std::string& name) {
  auto source = TRY(load_instance(core, id));
  TaskHandle task =
      start_task(core.task_registry, "copy", fmt::format("Duplicating {}", source.name), id);
  TaskGuard guard(task);
  set_task_stage(task, "Copying files", false);
  auto copied = core.app_handle.runtime->run_blocking(
      [&core, &name, src = source] { return duplicate_worker(core, src, name); });
  // Both failure layers are folded into one result instead of returning early, so the task is
  // ended the same way whether the job could not run or the copying failed.
  Result<Instance> result = copied ? std::move(*copied) : Result<Instance>(fail(copied.error()));
  result = end_task(task, std::move(result));
  if (!result) return fail(result.error());
  return instance_view(core, running, std::move(*result));
}

}  // namespace quarn
