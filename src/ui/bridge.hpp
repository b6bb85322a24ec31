#pragma once
// The page's road to the native side: one JSON text per call,
// {"cmd": name, "args": {...}}, answered once with
// {"ok": true, "value": ...} or {"ok": false, "error": "text"}. Names that
// begin with "shell:" are the shell's own operations (window, zoom, dialogs,
// app version, the updater's check and install); every other name goes to
// the command router.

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

  Bridge(const CommandTable& table, Shell& shell) : table_(table), shell_(shell) {}

  // The state the setup step built; calls before it get the router's
  // "state not managed" answer.
  void set_state(std::shared_ptr<AppState> state);

  // `answer` runs exactly once, on this thread or, for asynchronous commands
  // and dialogs, later on another.
  void handle(std::string_view message, Answer answer);

 private:
  bool handle_shell_op(const std::string& name, const json::Value& args, const Answer& answer);
  bool handle_updater_op(std::string_view op, const json::Value& args, const Answer& answer);
  const CommandTable& table_;
  Shell& shell_;
  std::mutex m_;
  std::shared_ptr<AppState> state_;
};

std::string envelope_of(const Reply& reply);

}  // namespace quarn
