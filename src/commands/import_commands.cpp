// Importing from other launchers: finding their instances and importing one.

#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "importer/import.hpp"
#include "importer/scan.hpp"
#include "instances/record.hpp"

namespace quarn {

namespace {

Result<std::string> find_external_instances_command(AppState& state, const Args& args) {
  auto folder = TRY(args.opt_text("folder"));
  auto rows = TRY(state.app_handle.runtime->run_blocking(
      [&state, &folder] { return scan_external_instances(folders(state), folder); }));
  if (!rows) return fail(std::move(rows.error()));
  return external_instances_json(*rows);
}

Result<std::string> import_external_instance_command(AppState& state, const Args& args) {
  auto path = TRY(args.text("path"));
  return import_external_instance(importer(state), path);
}

}  // namespace

void add_import_commands(CommandTable& table) {
  table.add(
      "find_external_instances", Runs::Async, find_external_instances_command,
      {returns<std::vector<ExternalInstance>>(), {arg<std::optional<std::string>>("folder")}});
  table.add("import_external_instance", Runs::Async, import_external_instance_command,
            {returns<InstanceView>(), {arg<std::string>("path")}});
}

}  // namespace quarn
