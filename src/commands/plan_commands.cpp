// Working out what installing Modrinth projects into an instance would bring.

#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "content/planner.hpp"
#include "instances/store.hpp"

namespace quarn {

namespace {

struct PlanInstallArgs {
  std::string id;
  std::vector<PlanRequest> requests;
  static ArgFields<PlanInstallArgs> fields() {
    return {arg("id", &PlanInstallArgs::id), arg("requests", &PlanInstallArgs::requests)};
  }
};

// Only a plan is returned. The instance is loaded first, so an id that can't be loaded ends the
// command before planning starts, and all requests are planned together in one call against that
// instance.
Result<InstallPlan> plan_install(AppState& state, const PlanInstallArgs& args) {
  auto instance = TRY(load_instance(folders(state), args.id));
  return plan_content(core(state), instance, args.requests);
}

}  // namespace

void add_plan_commands(CommandTable& table) {
  table.add("plan_install", Runs::Async, plan_install);
}

}  // namespace quarn
