/*
 * Tells the page which game versions exist and starts installs and repairs. The version queries go
 * through the state's manifest cache and reply with the data itself. An install is loaded, entered
 * in the task registry and spawned, and its command replies with the task's id; the spawned run
 * then marks that task finished or failed.
 */
#include <fmt/format.h>

#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "instances/store.hpp"
#include "minecraft/install/install.hpp"
#include "minecraft/manifest/manifest.hpp"

namespace quarn {

namespace {

// A version as the web UI lists it (GameVersion): the manifest's "type"
// as "kind".
const std::vector<json::Field<ManifestEntry>>& game_version_fields() {
  // Used by both write_node and ts_node, so the JSON and its described type stay in step.
  static const std::vector<json::Field<ManifestEntry>> fields{
      json::field("id", &ManifestEntry::id),
      json::field("kind", &ManifestEntry::type),
      json::field("releaseTime", &ManifestEntry::release_time),
  };
  return fields;
}

struct GameVersions {
  std::vector<ManifestEntry> versions;
};

// Writes a bare array without a `versions` wrapper, which is why ts_node describes an array too.
void write_node(json::Writer& w, const GameVersions& list) {
  w.begin_array();
  for (const auto& e : list.versions) json::write_record(w, e, game_version_fields());
  w.end_array();
}

std::string ts_node(json::TsSink& ts, std::type_identity<GameVersions>) {
  return json::ts_array(json::ts_record(ts, "GameVersion", game_version_fields()));
}

struct InstallVersionArgs {
  std::string id;
  bool verify = false;
  static ArgFields<InstallVersionArgs> fields() {
    return {arg("id", &InstallVersionArgs::id), arg("verify", &InstallVersionArgs::verify)};
  }
};

Result<GameVersions> list_game_versions(AppState& state, const NoArgs&) {
  auto manifest = TRY(get_version_manifest(core(state), *state.manifest_cache));
  return GameVersions{std::move(manifest.versions)};
}

Result<std::string> latest_release(AppState& state, const NoArgs&) {
  auto manifest = TRY(get_version_manifest(core(state), *state.manifest_cache));
  return manifest.latest.release;
}

void run_install_task(AppState& state, Instance instance, TaskHandle task, bool verify) {
  // Made before the install starts, so it is in scope on every way out, an exception included.
  TaskGuard guard(task);
  auto installed = install_version(installer(state), std::move(instance), task, verify);
  if (installed)
    finish_task(task);
  else
    fail_task(task, installed.error());
}

// Replies with the task's id; the install goes on under it.
Result<std::string> install_instance_cmd(AppState& state, const InstallVersionArgs& args) {
  // Loading comes before start_task, so an instance that can't be loaded is refused directly and
  // leaves no task behind.
  auto instance = TRY(load_instance(folders(state), args.id));
  // Reads the name before the instance is moved into the closure below.
  std::string title = fmt::format("{} {}", args.verify ? "Repairing" : "Installing", instance.name);
  TaskHandle task = start_task(state.task_registry, "install", std::move(title), args.id);
  state.app_handle.runtime->spawn(
      [&state, instance = std::move(instance), task, v = args.verify]() mutable {
        run_install_task(state, std::move(instance), task, v);
      });
  return task.task->id;
}

}  // namespace

void add_version_commands(CommandTable& table) {
  table.add("list_game_versions", Runs::Async, list_game_versions);
  table.add("latest_release", Runs::Async, latest_release);
  table.add("install_instance_cmd", Runs::Async, install_instance_cmd);
}

}  // namespace quarn
