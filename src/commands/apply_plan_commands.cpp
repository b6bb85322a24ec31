// Carrying out a confirmed install plan as a background task.

#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "commands/replies.hpp"
#include "content/apply_plan.hpp"
#include "content/content_lock.hpp"
#include "content/install_plan.hpp"

namespace quarn {

namespace {

// Only the plan's decoding can fail the call: everything else reports
// through the task, which is counted before the reply.
Result<std::string> apply_plan(AppState& state, const Args& args) {
  auto plan = TRY(args.record<InstallPlan>("plan", [](const json::Node& n) {
    return read_node(n, json::Road::Value, std::type_identity<InstallPlan>{});
  }));
  // The worker outlives this call: it holds the state until it ends.
  start_plan_install(held(state.shared_from_this(), core(state)), *state.content_locks,
                     std::move(plan));
  return null_reply();
}

}  // namespace

void add_apply_plan_commands(CommandTable& table) {
  table.add("apply_plan", Runs::Async, apply_plan,
            {returns<std::nullptr_t>(), {arg<InstallPlan>("plan")}});
}

}  // namespace quarn
