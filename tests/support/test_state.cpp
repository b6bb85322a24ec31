/*
 * Builds an application state for tests and runs commands against it synchronously. The
 * constructor fills in the folders, settings and client before it installs the subsystems, whose
 * command table invoke() then dispatches through.
 */
#include "support/test_state.hpp"

#include <gtest/gtest.h>

#include <future>

#include "app/subsystems.hpp"
#include "net/http_client.hpp"
#include "state/settings.hpp"

namespace quarn::testing {

TestApp::TestApp(bool with_client) {
  app = AppHandle{shell, std::make_shared<Runtime>()};
  state = std::make_shared<AppState>();
  state->app_handle = app;
  state->data_dir = dir / "data";
  std::filesystem::create_directories(state->data_dir);
  state->resource_dir = dir / "program";
  state->settings.reset(default_settings());
  state->task_registry.set_app(app);
  if (with_client) {
    auto client = HttpClient::create(HttpConfig{});
    // A client that can't be created isn't reported here; state->client just stays unset.
    if (client) state->client = *client;
  }
  commands = install_subsystems(*state);
}

void TestApp::change_settings(const std::function<void(Settings&)>& change) {
  // The change is made on a copy, which then replaces the held record as a whole.
  Settings s = state->settings.copy();
  change(s);
  state->settings.reset(std::move(s));
}

Reply TestApp::invoke(const std::string& name, const json::Value& args) {
  // The promise is shared so that the reply callback can be copied and may run on another thread.
  // There is no timeout: a command that never replies leaves get() waiting.
  auto done = std::make_shared<std::promise<Reply>>();
  auto reply = done->get_future();
  Call call;
  call.name = name;
  call.args = args;
  call.reply = [done](Reply r) { done->set_value(std::move(r)); };
  dispatch(commands, state, std::move(call));
  return reply.get();
}

json::Value TestApp::ok(const std::string& name, const json::Value& args) {
  Reply r = invoke(name, args);
  // EXPECT lets the test go on after a failure, so the caller then receives a null value.
  EXPECT_TRUE(r.ok) << name << " " << args.dump() << ": " << r.json;
  return r.ok ? json::Value::parse(r.json) : json::Value();
}

std::string TestApp::refused(const std::string& name, const json::Value& args) {
  Reply r = invoke(name, args);
  EXPECT_FALSE(r.ok) << name << " " << args.dump() << ": " << r.json;
  // An error arrives as a JSON string, so parsing removes its quotes and escapes.
  return r.ok ? "" : json::Value::parse(r.json).get<std::string>();
}

std::string error_text(const Reply& reply) {
  EXPECT_FALSE(reply.ok) << reply.json;
  return reply.ok ? "" : json::Value::parse(reply.json).get<std::string>();
}

}  // namespace quarn::testing
