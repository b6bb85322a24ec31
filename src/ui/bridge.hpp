#pragma once
// The page's road to the native side: one JSON text per call,
// {"cmd": name, "args": {...}}, answered once with
// {"ok": true, "value": ...} or {"ok": false, "error": "text"}. The names are
// the router's: the state's commands, and the shell's own operations
// ("shell:…": window, zoom, dialogs, app version, the updater's check and
// install), which run on this bridge's shell.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "commands/router.hpp"
#include "platform/shell.hpp"

namespace quarn {

class Bridge {
 public:
  using Answer = std::function<void(std::string envelope)>;

  Bridge(const CommandTable& table, Shell& shell);

  // The state the setup step built; calls before it get the router's
  // "state not managed" answer.
  void set_state(std::shared_ptr<AppState> state);

  // `answer` runs exactly once, on this thread or, for asynchronous commands
  // and dialogs, later on another.
  void handle(std::string_view message, Answer answer);

 private:
  const CommandTable table_;
  Shell& shell_;
  std::mutex m_;
  std::shared_ptr<AppState> state_;
};

std::string envelope_of(const Reply& reply);

}  // namespace quarn
