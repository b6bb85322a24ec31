#include <chrono>

#include "commands/families.hpp"
#include "util/clock.hpp"

namespace quarn {

namespace {

Result<std::string> list_tasks(AppState& state, const Args&) {
  const auto infos = list_and_prune_tasks(state.task_registry, unix_time_ms());
  std::string out = "[";
  for (std::size_t i = 0; i < infos.size(); ++i) {
    if (i) out += ',';
    serialize_task_info(infos[i], out);
  }
  out += ']';
  return out;
}

Result<std::string> cancel_task(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  request_task_cancel(state.task_registry, id);
  return std::string("null");
}

}  // namespace

void add_task_commands(CommandTable& table) {
  table.add("list_tasks", Runs::Sync, list_tasks);
  table.add("cancel_task", Runs::Sync, cancel_task);
}

}  // namespace quarn
