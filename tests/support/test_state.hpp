#pragma once
// An application state on a temporary data folder with the headless shell,
// wired the way the setup step wires it, for in-process tests.

#include <functional>
#include <memory>
#include <string>

#include "commands/router.hpp"
#include "shell/headless_shell.hpp"
#include "state/app_state.hpp"
#include "support/temp_dir.hpp"

namespace quarn::testing {

struct TestApp {
  TempDir dir;
  std::shared_ptr<HeadlessShell> shell = std::make_shared<HeadlessShell>();
  AppHandle app;
  std::shared_ptr<AppState> state;
  CommandTable commands;

  // data folder: dir/data; settings: the defaults; HTTP client: the shipped
  // configuration unless `with_client` is false. The subsystems are
  // installed; a test may replace a seam before it calls anything.
  explicit TestApp(bool with_client = true);

  // Changes the held settings record without writing settings.json, as if
  // the setup step had read it so.
  void change_settings(const std::function<void(Settings&)>& change);

  // Calls a command through the router as the UI does and waits for its reply.
  Reply invoke(const std::string& name, const json::Value& args = json::Value::object());
  // The value of a call that must succeed, and the error text of one that
  // must be refused; a call that ends otherwise fails the test, naming it.
  json::Value ok(const std::string& name, const json::Value& args = json::Value::object());
  std::string refused(const std::string& name, const json::Value& args = json::Value::object());
};

// The text of a failed reply; a reply that succeeded fails the test and
// gives "".
std::string error_text(const Reply& reply);

}  // namespace quarn::testing
