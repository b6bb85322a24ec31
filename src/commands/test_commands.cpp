#include "commands/test_commands.hpp"

#include <cstdlib>
#include <thread>

#include "presence/presence_state.hpp"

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

}  // namespace

void install_test_hooks(AppState& state, CommandTable& table) {
  // {"event": name, "payloads": [...]}: emits each payload in order from a
  // worker thread, as background work does.
  table.add("test_emit", Runs::Sync, [](AppState& state, const Args& args) -> Result<std::string> {
    auto event = TRY(args.text("event"));
    auto payloads = TRY(args.raw("payloads", true));
    if (!payloads->is_array()) return fail(Error::msg("`payloads` must be a list"));
    std::vector<std::string> texts;
    for (const auto& p : *payloads) texts.push_back(p.dump());
    AppHandle app = state.app_handle;
    app.runtime->spawn([app, name = event, texts] {
      for (const auto& t : texts) (void)app.emit(name, t);
    });
    return std::string("null");
  });
  table.add("test_async_echo", Runs::Async, [](AppState&, const Args& args) -> Result<std::string> {
    auto value = TRY(args.raw("value", true));
    return value->dump();
  });

  if (const char* block = std::getenv("QUARN_TEST_BLOCK_PRESENCE_CLEAR"); block && *block == '1')
    keep_presence_busy(state);
}

#else

void install_test_hooks(AppState&, CommandTable&) {}

#endif

}  // namespace quarn
