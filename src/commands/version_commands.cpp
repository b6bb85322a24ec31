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
  static const std::vector<json::Field<ManifestEntry>> fields{
      json::field("id", &ManifestEntry::id),
      json::field("kind", &ManifestEntry::type),
      json::field("releaseTime", &ManifestEntry::release_time),
  };
  return fields;
}

std::string game_versions_ts(json::TsSink& ts) {
  return json::ts_array(json::ts_record(ts, "GameVersion", game_version_fields()));
}

Result<std::string> list_game_versions(AppState& state, const Args&) {
  auto manifest = TRY(get_version_manifest(core(state), *state.manifest_cache));
  json::Writer w;
  w.begin_array();
  for (const auto& e : manifest.versions) json::write_record(w, e, game_version_fields());
  w.end_array();
  return w.take();
}

Result<std::string> latest_release(AppState& state, const Args&) {
  auto manifest = TRY(get_version_manifest(core(state), *state.manifest_cache));
  json::Writer w;
  w.value(manifest.latest.release);
  return w.take();
}

void run_install_task(AppState& state, Instance instance, TaskHandle task, bool verify) {
  TaskGuard guard(task);
  auto installed = install_version(installer(state), std::move(instance), task, verify);
  if (installed)
    finish_task(task);
  else
    fail_task(task, installed.error());
}

Result<std::string> install_instance_cmd(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto verify = TRY(args.flag("verify"));
  auto instance = TRY(load_instance(folders(state), id));
  std::string title = fmt::format("{} {}", verify ? "Repairing" : "Installing", instance.name);
  TaskHandle task = start_task(state.task_registry, "install", std::move(title), id);
  state.app_handle.runtime->spawn(
      [&state, instance = std::move(instance), task, v = verify]() mutable {
        run_install_task(state, std::move(instance), task, v);
      });
  json::Writer w;
  w.value(task.task->id);
  return w.take();
}

}  // namespace

void add_version_commands(CommandTable& table) {
  table.add("list_game_versions", Runs::Async, list_game_versions, {game_versions_ts});
  table.add("latest_release", Runs::Async, latest_release, {returns<std::string>()});
  table.add("install_instance_cmd", Runs::Async, install_instance_cmd,
            {returns<std::string>(), {arg<std::string>("id"), arg<bool>("verify")}});
}

}  // namespace quarn
