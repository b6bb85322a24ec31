#include "importer/import.hpp"

#include <fmt/format.h>

#include "importer/import_copy.hpp"
#include "importer/importer_state.hpp"
#include "instances/create.hpp"
#include "instances/store.hpp"
#include "instances/unfinished.hpp"
#include "minecraft/manifest/manifest.hpp"
#include "state/settings_store.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

Result<std::string> resolve_found_version(const Importer& importer, const FoundVersion& version) {
  using Kind = FoundVersion::Kind;
  switch (version.kind) {
    case Kind::Exact:
      return version.id;
    case Kind::LatestRelease:
      return TRY(get_version_manifest(importer, importer.manifest_cache)).latest.release;
    case Kind::LatestSnapshot:
      return TRY(get_version_manifest(importer, importer.manifest_cache)).latest.snapshot;
    case Kind::Unknown:
      break;
  }
  return fail(Error::msg("Couldn't tell which Minecraft version this uses."));
}

void carry_over(const FoundInstance& found, Instance& instance) {
  instance.imported_from = found.path;
  instance.last_played = found.last_played;
  instance.play_time_secs = found.play_time_secs;
  instance.memory_mb = found.memory_mb;
  if (found.jvm_args) instance.jvm_args = *found.jvm_args;
  if (found.window) instance.window = *found.window;
}

// The copy with its task; once it is whole the instance is finished, and on
// failure the new folder is removed again, both before the task ends.
Status copy_under_task(const Importer& importer, const FoundInstance& found,
                       CreatedInstance& created) {
  Runtime& runtime = *importer.app_handle.runtime;
  TaskHandle task =
      start_task(importer.task_registry, "copy", fmt::format("Importing {}", created.instance.name),
                 created.instance.id);
  TaskGuard guard(task);
  const ImportCopyHooks hooks =
      importer.importer_state ? importer.importer_state->copy_hooks : ImportCopyHooks{};
  const fs::path target = created.folder / "minecraft";
  auto ran = runtime.run_blocking(
      [&] { return import_copy_worker(*found.game_dir, target, found.copy_filter, task, hooks); });
  Status copied = ran ? std::move(*ran) : Status(fail(std::move(ran.error())));
  if (copied) copied = created.unfinished->finish();
  if (!copied) {
    // The folder create_instance claimed, whatever the game data folder is
    // by now, gone before the task ends.
    (void)runtime.run_blocking([&created] { created.unfinished->abandon(); });
    fail_task(task, copied.error());
    return copied;
  }
  finish_task(task);
  return ok();
}

}  // namespace

Result<InstanceView> import_external_instance(const Importer& importer, const std::string& path) {
  auto reread = TRY(importer.app_handle.runtime->run_blocking(
      [&path] { return reread_external_instance(path); }));
  if (!reread)
    return fail(
        Error::msg("That instance can't be found any more. Refresh the list and try again."));
  const FoundInstance found = std::move(*reread);
  if (found.problem) return fail(Error::msg(*found.problem));
  std::string game_version = TRY(resolve_found_version(importer, found.game_version));
  if (!found.game_dir) return fail(Error::msg("This instance has no game folder."));

  CreateInstance request;
  request.name = found.name;
  request.game_version = std::move(game_version);
  request.loader = found.loader;
  request.loader_version = found.loader_version;
  request.icon = found.loader == "vanilla" ? "grass" : "diamond";
  CreatedInstance created = TRY(create_unfinished_instance(importer, request));
  carry_over(found, created.instance);
  // Not yet an instance anyone could see: on a failure it goes rather than
  // stay hidden.
  TRY(save_instance_in(created.folder, created.instance));
  TRY(copy_under_task(importer, found, created));

  // The instance is whole and listed from here on: a selection that can't be
  // stored stays as it was, and the reply still names the instance, so the
  // page doesn't offer an import that would make a second one.
  const std::string id = created.instance.id;
  if (auto stored = update_settings(importer, [&id](Settings& s) { s.selected_instance = id; }))
    (void)emit_settings_changed(importer.app_handle, *stored);
  return instance_view(importer, importer.running_games, std::move(created.instance));
}

}  // namespace quarn
