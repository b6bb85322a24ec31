// Working out what installing Modrinth projects into an instance would bring.

#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "content/planner.hpp"
#include "instances/store.hpp"

namespace quarn {

namespace {

Result<std::string> plan_install(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto requests = TRY(args.record<std::vector<PlanRequest>>("requests", [](const json::Node& n) {
    return json::read_as<std::vector<PlanRequest>>(n, json::Road::Value);
  }));
  auto instance = TRY(load_instance(folders(state), id));
  auto plan = TRY(plan_content(core(state), instance, std::move(requests)));
  return install_plan_text(plan);
}

}  // namespace

void add_plan_commands(CommandTable& table) {
  table.add("plan_install", Runs::Async, plan_install,
            {returns<InstallPlan>(),
             {arg<std::string>("id"), arg<std::vector<PlanRequest>>("requests")}});
}

}  // namespace quarn
