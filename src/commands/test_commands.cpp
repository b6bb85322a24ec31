#include "commands/test_commands.hpp"

#include <cstdlib>
#include <future>
#include <thread>

#include "commands/replies.hpp"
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

}  // namespace

void install_test_hooks(AppState& state, CommandTable& table) {
  // {"event": name, "payloads": [...]}: emits each payload in order from a
  // worker thread, as background work does.
  table.add("test_emit", Runs::Sync,
            [](AppState& state, const Args& args) -> Result<std::string> {
              auto event = TRY(args.text("event"));
              auto payloads = TRY(args.raw("payloads", true));
              if (!payloads->is_array()) return fail(Error::msg("`payloads` must be a list"));
              std::vector<std::string> texts;
              for (const auto& p : *payloads) texts.push_back(json_reply(p));
              AppHandle app = state.app_handle;
              app.runtime->spawn([app, name = event, texts] {
                for (const auto& t : texts) (void)app.emit(name, t);
              });
              return null_reply();
            },
            {returns<std::nullptr_t>(),
             {arg<std::string>("event"), arg<std::vector<json::Value>>("payloads")}});
  // {"lastEventMs": n}: starts a task and replies with its id; the task then
  // ends at once, its last event coming n ms later.
  table.add("test_slow_task", Runs::Sync,
            [](AppState& state, const Args& args) -> Result<std::string> {
              auto ms = TRY(args.count("lastEventMs"));
              TaskHandle task = start_task(state.task_registry, "test", "Testing", std::nullopt);
              end_task_slowly(state.app_handle, task, ms);
              return json::Writer().value(task.task->id).take();
            },
            {returns<std::string>(), {arg<std::uint64_t>("lastEventMs")}});
  table.add("test_async_echo", Runs::Async,
            [](AppState&, const Args& args) -> Result<std::string> {
              auto value = TRY(args.raw("value", true));
              return json_reply(*value);
            },
            {returns<json::Value>(), {arg<json::Value>("value")}});

  if (const char* block = std::getenv("QUARN_TEST_BLOCK_PRESENCE_CLEAR"); block && *block == '1')
    keep_presence_busy(state);
  if (const char* pause = std::getenv("QUARN_TEST_COPY_PAUSE_MS"); pause && state.importer)
    state.importer->copy_hooks.pause_per_file = std::chrono::milliseconds(std::atoi(pause));
}

#else

void install_test_hooks(AppState&, CommandTable&) {}

#endif

}  // namespace quarn
