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

// Only the plan's decoding can fail the call: the instance and everything
// else are the worker's to find, and it reports through its task.
Result<std::nullptr_t> apply_plan(AppState& state, const ApplyPlanArgs& args) {
  // The worker outlives this call: it holds the state until it ends.
  state.app_handle.runtime->spawn([shared = state.shared_from_this(), plan = args.plan]() mutable {
    install_plan_worker(core(*shared), *shared->content_locks, std::move(plan));
  });
  return nullptr;
}

}  // namespace

void add_apply_plan_commands(CommandTable& table) {
  table.add("apply_plan", Runs::Async, apply_plan);
}

}  // namespace quarn
