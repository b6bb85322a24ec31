// Carrying out a confirmed install plan as a background task.

#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "commands/replies.hpp"
#include "content/apply_plan.hpp"
#include "content/content_lock.hpp"
#include "content/install_plan.hpp"

namespace quarn {

namespace {

// Only the plan's decoding can fail the call: the instance and everything
// else are the worker's to find, and it reports through its task.
Result<std::string> apply_plan(AppState& state, const Args& args) {
  auto plan = TRY(args.record<InstallPlan>("plan", [](const json::Node& n) {
    return read_node(n, json::Road::Value, std::type_identity<InstallPlan>{});
  }));
  // The worker outlives this call: it holds the state until it ends.
  state.app_handle.runtime->spawn(
      [shared = state.shared_from_this(), plan = std::move(plan)]() mutable {
        install_plan_worker(core(*shared), *shared->content_locks, std::move(plan));
      });
  return null_reply();
}

}  // namespace

void add_apply_plan_commands(CommandTable& table) {
  table.add("apply_plan", Runs::Async, apply_plan,
            {returns<std::nullptr_t>(), {arg<InstallPlan>("plan")}});
}

}  // namespace quarn
