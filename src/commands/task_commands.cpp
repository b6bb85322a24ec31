/*
 * Lets the page list the registry's tasks, which also prunes it by the current time, and request a
 * cancel, whose null answer doesn't mean the task has stopped.
 */
#include <chrono>

#include "commands/args.hpp"
#include "commands/families.hpp"
#include "util/clock.hpp"

namespace quarn {

namespace {

Result<std::vector<TaskInfo>> list_tasks(AppState& state, const NoArgs&) {
  return list_and_prune_tasks(state.task_registry, unix_time_ms());
}

Result<std::nullptr_t> cancel_task(AppState& state, const IdArgs& args) {
  request_task_cancel(state.task_registry, args.id);
  return nullptr;
}

}  // namespace

void add_task_commands(CommandTable& table) {
  table.add("list_tasks", Runs::Sync, list_tasks);
  table.add("cancel_task", Runs::Sync, cancel_task);
}

}  // namespace quarn
