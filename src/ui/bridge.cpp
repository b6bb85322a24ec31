/*
 * Carries one JSON call from the page to the command router and its reply back. handle checks the
 * message, takes the current state and dispatches the call with a callback that wraps the reply in
 * an envelope; a malformed message is answered on the spot and never dispatched.
 */
#include "ui/bridge.hpp"

#include <fmt/format.h>

#include "commands/families.hpp"

namespace quarn {

// reply.json goes in unquoted, so it must already be valid JSON text, quotes included for a
// string.
std::string envelope_of(const Reply& reply) {
  return fmt::format("{{\"ok\":{},\"{}\":{}}}", reply.ok ? "true" : "false",
                     reply.ok ? "value" : "error", reply.json);
}

namespace {

CommandTable with_shell_commands(const CommandTable& table) {
  CommandTable all = table;
  add_shell_commands(all);
  return all;
}

std::string error_envelope(const Error& e) {
  return envelope_of(error_to_invoke_error(e));
}

}  // namespace

Bridge::Bridge(const CommandTable& table, Shell& shell)
    : table_(with_shell_commands(table)), shell_(shell) {}

void Bridge::set_state(std::shared_ptr<AppState> state) {
  std::lock_guard lock(m_);
  state_ = std::move(state);
}

void Bridge::handle(std::string_view message, Answer answer) {
  auto parsed = json::parse_value(message);
  if (!parsed || !parsed->is_object() || !parsed->contains("cmd") ||
      !(*parsed)["cmd"].is_string()) {
    answer(
        error_envelope(Error::msg("invalid message: expected {\"cmd\": name, \"args\": {...}}")));
    return;
  }
  json::Value& msg = *parsed;
  Call call;
  call.name = msg["cmd"].get<std::string>();
  if (msg.contains("args") && !msg["args"].is_null()) call.args = std::move(msg["args"]);
  if (!call.args->is_object()) {
    answer(error_envelope(Error::msg("invalid message: `args` must be an object")));
    return;
  }

  // Copied under the lock and used outside it, so a command can't hold up set_state.
  std::shared_ptr<AppState> state;
  {
    std::lock_guard lock(m_);
    state = state_;
  }
  call.reply = [answer](Reply r) { answer(envelope_of(r)); };
  call.shell = &shell_;
  dispatch(table_, state, std::move(call));
}

}  // namespace quarn
