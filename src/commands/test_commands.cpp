#include "commands/test_commands.hpp"

#include <cstdlib>
#include <future>
#include <thread>

#include "importer/importer_state.hpp"
#include "presence/presence_state.hpp"
#include "tasks/task.hpp"

namespace quarn {

#ifdef QUARN_TEST_HOOKS

namespace {

// As a Discord exchange that never ends would: the connection's lock stays
// taken.
void keep_presence_busy(AppState& state) {
  auto presence = state.presence;
  if (!presence) return;
  std::thread([presence] {
    presence->connection.with_locked([](auto&) {
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    });
  }).detach();
}

// Ends the task from a worker while another thread holds its stage for
// `ms`, so the snapshot of its last event is that long in the making, as a
// large task's last one may be.
void end_task_slowly(const AppHandle& app, TaskHandle task, std::uint64_t ms) {
  app.runtime->spawn([task, ms] {
    std::promise<void> holding;
    std::thread holder([&] {
      task.task->stage.with_locked([&](std::string&) {
        holding.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      });
    });
    holding.get_future().wait();
    finish_task(task);
    holder.join();
  });
}

struct EmitArgs {
  std::string event;
  json::Value payloads;
  static ArgFields<EmitArgs> fields() {
    return {arg("event", &EmitArgs::event), arg("payloads", &EmitArgs::payloads)};
  }
};

// Emits each payload in order from a worker thread, as background work
// does; any name, any payload, straight to the shell.
Result<std::nullptr_t> test_emit(AppState& state, const EmitArgs& args) {
  if (!args.payloads.is_array()) return fail(Error::msg("`payloads` must be a list"));
  std::vector<std::string> texts;
  for (const auto& p : args.payloads) texts.push_back(json::text_of(p));
  AppHandle app = state.app_handle;
  app.runtime->spawn([app, name = args.event, texts] {
    for (const auto& t : texts) (void)app.shell->emit(name, t);
  });
  return nullptr;
}

struct SlowTaskArgs {
  std::uint64_t last_event_ms = 0;
  static ArgFields<SlowTaskArgs> fields() {
    return {arg("lastEventMs", &SlowTaskArgs::last_event_ms, json::read_usize)};
  }
};

// Starts a task and replies with its id; the task then ends at once, its
// last event coming `lastEventMs` later.
Result<std::string> test_slow_task(AppState& state, const SlowTaskArgs& args) {
  TaskHandle task = start_task(state.task_registry, "test", "Testing", std::nullopt);
  end_task_slowly(state.app_handle, task, args.last_event_ms);
  return task.task->id;
}

struct EchoArgs {
  json::Value value;
  static ArgFields<EchoArgs> fields() { return {arg("value", &EchoArgs::value)}; }
};

Result<json::Value> test_async_echo(AppState&, const EchoArgs& args) {
  return args.value;
}

}  // namespace

void install_test_hooks(AppState& state, CommandTable& table) {
  table.add("test_emit", Runs::Sync, test_emit);
  table.add("test_slow_task", Runs::Sync, test_slow_task);
  table.add("test_async_echo", Runs::Async, test_async_echo);

  if (const char* block = std::getenv("QUARN_TEST_BLOCK_PRESENCE_CLEAR"); block && *block == '1')
    keep_presence_busy(state);
  if (const char* pause = std::getenv("QUARN_TEST_COPY_PAUSE_MS"); pause && state.importer)
    state.importer->copy_hooks.pause_per_file = std::chrono::milliseconds(std::atoi(pause));
}

#else

void install_test_hooks(AppState&, CommandTable&) {}

#endif

}  // namespace quarn
