#pragma once
// An application state on a temporary data folder with the headless shell,
// built the way the setup step builds it, for in-process tests.

#include <memory>
#include <string>

#include "lib/router.hpp"
#include "platform/headless_shell.hpp"
#include "state/app_state.hpp"
#include "support/temp_dir.hpp"

namespace quarn::testing {

struct TestApp {
  TempDir dir;
  std::shared_ptr<HeadlessShell> shell = std::make_shared<HeadlessShell>();
  AppHandle app;
  std::shared_ptr<AppState> state;

  // data folder: dir/data; settings: the defaults; HTTP client: the shipped
  // configuration unless `with_client` is false.
  explicit TestApp(bool with_client = true);

  // Calls a command through the router as the UI does and waits for its reply.
  Reply invoke(const std::string& name, const json::Value& args = json::Value::object());
};

}  // namespace quarn::testing
