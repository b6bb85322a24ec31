/*
 * Offers two synchronous commands over the shared task registry, each answering with JSON text
 * written by hand.
 */
#include <chrono>

#include "lib/commands/all.hpp"

namespace quarn {

namespace {

std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Result<std::string> list_tasks(AppState& state, const Args&) {
  // Listing also prunes, so this call changes the registry and is not a pure read.
  const auto infos = list_and_prune_tasks(state.task_registry, now_ms());
  std::string out = "[";
  for (std::size_t i = 0; i < infos.size(); ++i) {
    // The comma precedes every element but the first; an empty list gives "[]".
    if (i) out += ',';
    serialize_task_info(infos[i], out);
  }
  out += ']';
  return out;
}

Result<std::string> cancel_task(AppState& state, const Args& args) {
  auto id = args.text("id");
  if (!id) return fail(id.error());
  // The reply confirms the request, not that the task has stopped.
  request_task_cancel(state.task_registry, *id);
  return std::string("null");
}

}  // namespace

void register_task_commands(CommandTable& table) {
  table.add("list_tasks", Runs::Sync, list_tasks);
  table.add("cancel_task", Runs::Sync, cancel_task);
}

}  // namespace quarn
