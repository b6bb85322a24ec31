// Modpacks: installing one from Modrinth or from a file as a new instance,
// and exporting an instance as one.

#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "instances/record.hpp"
#include "modpack/export.hpp"
#include "modpack/install.hpp"

namespace quarn {

namespace {

Result<std::string> install_modpack_command(AppState& state, const Args& args) {
  ModpackProject project;
  project.project_id = TRY(args.text("projectId"));
  project.version_id = TRY(args.opt_text("versionId"));
  project.title = TRY(args.text("title"));
  project.icon_url = TRY(args.opt_text("iconUrl"));
  return install_modpack(installer(state), state.running_games, project);
}

Result<std::string> import_modpack_file_command(AppState& state, const Args& args) {
  auto path = TRY(args.text("path"));
  return import_modpack_file(installer(state), state.running_games, path);
}

Result<std::string> export_modpack_command(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto options = TRY(args.record<ExportOptions>("options", [](const json::Node& n) {
    return read_node(n, json::Road::Value, std::type_identity<ExportOptions>{});
  }));
  return export_modpack(core(state), *state.content_locks, id, options);
}

}  // namespace

void add_modpack_commands(CommandTable& table) {
  table.add("install_modpack", Runs::Async, install_modpack_command,
            {returns<InstanceView>(),
             {arg<std::string>("projectId"), arg<std::optional<std::string>>("versionId"),
              arg<std::string>("title"), arg<std::optional<std::string>>("iconUrl")}});
  table.add("import_modpack_file", Runs::Async, import_modpack_file_command,
            {returns<InstanceView>(), {arg<std::string>("path")}});
  table.add("export_modpack", Runs::Async, export_modpack_command,
            {returns<std::string>(), {arg<std::string>("id"), arg<ExportOptions>("options")}});
}

}  // namespace quarn
