#include <chrono>

#include "commands/families.hpp"
#include "commands/replies.hpp"
#include "util/clock.hpp"

namespace quarn {

namespace {

Result<std::string> list_tasks(AppState& state, const Args&) {
  return json_reply(list_and_prune_tasks(state.task_registry, unix_time_ms()));
}

Result<std::string> cancel_task(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  request_task_cancel(state.task_registry, id);
  return null_reply();
}

}  // namespace

void add_task_commands(CommandTable& table) {
  table.add("list_tasks", Runs::Sync, list_tasks, {returns<std::vector<TaskInfo>>()});
  table.add("cancel_task", Runs::Sync, cancel_task,
            {returns<std::nullptr_t>(), {arg<std::string>("id")}});
}

}  // namespace quarn
