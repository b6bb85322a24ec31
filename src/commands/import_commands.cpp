// Importing from other launchers: finding their instances and importing one.

#include "commands/args.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "importer/import.hpp"
#include "importer/scan.hpp"
#include "instances/record.hpp"

namespace quarn {

namespace {

// `folder` may be left out, and the scan is then called with no folder instead of an empty path.
struct FindExternalArgs {
  std::optional<std::string> folder;
  static ArgFields<FindExternalArgs> fields() { return {arg("folder", &FindExternalArgs::folder)}; }
};

Result<std::vector<ExternalInstance>> find_external_instances_command(
    AppState& state, const FindExternalArgs& args) {
  // The scan runs as a blocking job and its result is awaited here, which is why the lambda may
  // borrow `state` and `args`. TRY unwraps only the running of the job; the scan's own result is
  // still inside `rows`.
  auto rows = TRY(state.app_handle.runtime->run_blocking(
      [&state, &args] { return scan_external_instances(folders(state), args.folder); }));
  if (!rows) return fail(std::move(rows.error()));
  // `*rows` names a local object, so without the move the whole list would be copied into the
  // reply.
  return std::move(*rows);
}

Result<InstanceView> import_external_instance_command(AppState& state, const PathArgs& args) {
  return import_external_instance(importer(state), args.path);
}

}  // namespace

void add_import_commands(CommandTable& table) {
  table.add("find_external_instances", Runs::Async, find_external_instances_command);
  table.add("import_external_instance", Runs::Async, import_external_instance_command);
}

}  // namespace quarn
