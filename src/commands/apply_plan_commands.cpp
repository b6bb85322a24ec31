// Carrying out a confirmed install plan as a background task.

#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "content/apply_plan.hpp"
#include "content/content_lock.hpp"
#include "content/install_plan.hpp"

namespace quarn {

namespace {

struct ApplyPlanArgs {
  InstallPlan plan;
  static ArgFields<ApplyPlanArgs> fields() { return {arg("plan", &ApplyPlanArgs::plan)}; }
};

// Only the plan's decoding can fail the call: everything else reports
// through the task, which is counted before the reply.
Result<std::nullptr_t> apply_plan(AppState& state, const ApplyPlanArgs& args) {
  // The worker outlives this call: it holds the state until it ends.
  start_plan_install(held(state.shared_from_this(), core(state)), *state.content_locks, args.plan);
  return nullptr;
}

}  // namespace

void add_apply_plan_commands(CommandTable& table) {
  table.add("apply_plan", Runs::Async, apply_plan);
}

}  // namespace quarn
