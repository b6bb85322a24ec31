// Modpacks: installing one from Modrinth or from a file as a new instance,
// and exporting an instance as one.

#include "commands/args.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "instances/record.hpp"
#include "modpack/export.hpp"
#include "modpack/install.hpp"

namespace quarn {

namespace {

struct InstallModpackArgs {
  ModpackProject project;
  // The four keys lie flat among the command's own arguments and are read into the nested project,
  // so the page sends projectId and title at the top level, with no "project" object around them.
  // Only the names on the left are seen by the page; renaming one breaks its calls.
  static ArgFields<InstallModpackArgs> fields() {
    return json::embed(&InstallModpackArgs::project,
                       std::vector{arg("projectId", &ModpackProject::project_id),
                                   arg("versionId", &ModpackProject::version_id),
                                   arg("title", &ModpackProject::title),
                                   arg("iconUrl", &ModpackProject::icon_url)});
  }
};

struct ExportModpackArgs {
  std::string id;
  ExportOptions options;
  static ArgFields<ExportModpackArgs> fields() {
    return {arg("id", &ExportModpackArgs::id), arg("options", &ExportModpackArgs::options)};
  }
};

Result<InstanceView> install_modpack_command(AppState& state, const InstallModpackArgs& args) {
  return install_modpack(installer(state), state.running_games, args.project);
}

Result<InstanceView> import_modpack_file_command(AppState& state, const PathArgs& args) {
  return import_modpack_file(installer(state), state.running_games, args.path);
}

// The locks are handed over by reference because the export reads an instance that other work may
// be changing; the two installs above get the running games instead.
Result<std::string> export_modpack_command(AppState& state, const ExportModpackArgs& args) {
  return export_modpack(core(state), *state.content_locks, args.id, args.options);
}

}  // namespace

// With the state made, Async bodies are spawned on the runtime, so the call returns before the
// pack is ready and the reply comes later.
void add_modpack_commands(CommandTable& table) {
  table.add("install_modpack", Runs::Async, install_modpack_command);
  table.add("import_modpack_file", Runs::Async, import_modpack_file_command);
  table.add("export_modpack", Runs::Async, export_modpack_command);
}

}  // namespace quarn
