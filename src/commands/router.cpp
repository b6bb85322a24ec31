#include "commands/router.hpp"

#include <fmt/format.h>

#include <exception>
#include <new>

namespace quarn {

namespace detail {

Result<const json::Value*> ArgSource::find(std::string_view key, bool required) const {
  if (!args_)
    return fail(invalid(key, fmt::format("command {} expected a value for key {} but the IPC call "
                                         "used a bytes payload",
                                         command_, key)));
  const json::Value* found = nullptr;
  if (args_->is_object()) {
    auto it = args_->find(key);
    if (it != args_->end()) found = &*it;
  }
  if (!found && required)
    return fail(invalid(key, fmt::format("command {} missing required key {}", command_, key)));
  return found;
}

Error ArgSource::invalid(std::string_view key, std::string_view reason) const {
  if (refused_) return refused_(command_, key, reason);
  return Error::msg(fmt::format("invalid args `{}` for command `{}`: {}", key, command_, reason));
}

Shell* shell_of(const std::shared_ptr<AppState>& state, const Call& call) {
  if (call.shell) return call.shell;
  return state ? state->app_handle.shell.get() : nullptr;
}

Error no_shell() {
  return Error::shell("no window answers the shell's operations");
}

}  // namespace detail

void CommandTable::put(Command command) {
  for (auto& c : commands_)
    if (c.name == command.name) {
      c = std::move(command);
      return;
    }
  commands_.push_back(std::move(command));
}

const Command* CommandTable::find(std::string_view name) const {
  for (const auto& c : commands_)
    if (c.name == name) return &c;
  return nullptr;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  for (const auto& c : commands_) out.push_back(c.name);
  return out;
}

Reply error_to_invoke_error(const Error& e) {
  json::Writer w;
  w.value(e.display());
  return Reply{false, w.take()};
}

Reply reply_json(std::string compact_json) {
  return Reply{true, std::move(compact_json)};
}

std::string not_found_text(std::string_view name) {
  return fmt::format("Command {} not found", name);
}

namespace {

Reply out_of_memory() {
  return error_to_invoke_error(Error::msg("There was not enough memory to finish that."));
}

Reply unexpected_failure() {
  return error_to_invoke_error(Error::msg("Unexpected failure."));
}

// Hands a reply over. Handing it over may copy it again (into a message for
// the page, a line of output) and throw there; a delivery that threw has not
// answered, so a short error is delivered in its place.
void deliver(const ReplyFn& reply, Reply r) noexcept {
  bool memory = true;
  try {
    reply(std::move(r));
    return;
  } catch (const std::bad_alloc&) {
  } catch (...) {
    memory = false;
  }
  try {
    reply(memory ? out_of_memory() : unexpected_failure());
  } catch (...) {
    // Nothing is left to answer with: the call stays unanswered rather than
    // taking the program down.
  }
}

// Runs the call's command and answers it once, whatever happens inside: a
// throw from the body is answered as an error. Running out of memory is one
// such throw (a reply too large to build); the memory of whatever was being
// built is free again once the throw has left the body.
void answer(const Command& cmd, const std::shared_ptr<AppState>& state, const Call& call) noexcept {
  auto answered = std::make_shared<std::atomic<bool>>(false);
  const ReplyFn once = [answered, reply = call.reply](Reply r) {
    if (!answered->exchange(true)) deliver(reply, std::move(r));
  };
  try {
    cmd.run(state, call, once);
    return;
  } catch (const std::bad_alloc&) {
    once(out_of_memory());
  } catch (const std::exception& e) {
    once(error_to_invoke_error(Error::msg(fmt::format("Unexpected failure: {}", e.what()))));
  } catch (...) {
    once(unexpected_failure());
  }
}

}  // namespace

bool invoke_handler(const CommandTable& table, const std::shared_ptr<AppState>& state, Call call) {
  const Command* cmd = table.find(call.name);
  if (!cmd) return false;
  if (cmd->takes_state && !state) {
    call.reply(error_to_invoke_error(Error::msg(fmt::format(
        "state not managed for field `state` on command `{}`. You must call `.manage()` before "
        "using this command",
        call.name))));
    return true;
  }
  if (cmd->runs == Runs::Sync || !state) {
    answer(*cmd, state, call);
    return true;
  }
  auto runtime = state->app_handle.runtime;
  runtime->spawn([cmd, state, call = std::move(call)]() mutable { answer(*cmd, state, call); });
  return true;
}

void dispatch(const CommandTable& table, const std::shared_ptr<AppState>& state, Call call) {
  ReplyFn reply = call.reply;
  std::string name = call.name;
  if (!invoke_handler(table, state, std::move(call))) {
    json::Writer w;
    w.value(not_found_text(name));
    reply(Reply{false, w.take()});
  }
}

}  // namespace quarn
