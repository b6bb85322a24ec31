#include "commands/router.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace quarn {

using json::Node;
using json::Road;

Error Args::invalid(std::string_view key, std::string_view reason) const {
  return Error::msg(fmt::format("invalid args `{}` for command `{}`: {}", key, command_, reason));
}

Error Args::missing(std::string_view key) const {
  return invalid(key, fmt::format("command {} missing required key {}", command_, key));
}

void Args::check_declared([[maybe_unused]] std::string_view key) const {
#ifdef QUARN_TEST_HOOKS
  if (!declared_) return;
  for (const ArgDecl& d : *declared_)
    if (d.key == key) return;
  std::fprintf(stderr, "command %.*s reads `%.*s`, which its signature does not declare\n",
               static_cast<int>(command_.size()), command_.data(), static_cast<int>(key.size()),
               key.data());
  std::abort();
#endif
}

Result<const json::Value*> Args::raw(std::string_view key, bool required) const {
  check_declared(key);
  if (!args_)
    return fail(invalid(key, fmt::format("command {} expected a value for key {} but the IPC call "
                                         "used a bytes payload",
                                         command_, key)));
  const json::Value* found = nullptr;
  if (args_->is_object()) {
    auto it = args_->find(key);
    if (it != args_->end()) found = &*it;
  }
  if (!found && required) return fail(missing(key));
  return found;
}

namespace {

// Decodes one required argument with a reader of the value road.
template <class T, class Read>
Result<T> required_arg(const Args& args, std::string_view key, Read read,
                       const std::function<Error(std::string_view, std::string_view)>& invalid) {
  auto v = TRY(args.raw(key, true));
  auto r = read(json::from_value(*v));
  if (!r) return fail(invalid(key, r.error().message));
  return std::move(*r);
}

}  // namespace

#define QUARN_INVALID [this](std::string_view k, std::string_view why) { return invalid(k, why); }

Result<std::string> Args::text(std::string_view key) const {
  return required_arg<std::string>(
      *this, key, [](const Node& n) { return json::read_string(n, Road::Value); }, QUARN_INVALID);
}

Result<bool> Args::flag(std::string_view key) const {
  return required_arg<bool>(
      *this, key, [](const Node& n) { return json::read_bool(n, Road::Value); }, QUARN_INVALID);
}

Result<std::uint64_t> Args::count(std::string_view key) const {
  return required_arg<std::uint64_t>(
      *this, key, [](const Node& n) { return json::read_u64(n, Road::Value, "usize"); },
      QUARN_INVALID);
}

Result<std::uint32_t> Args::count32(std::string_view key) const {
  return required_arg<std::uint32_t>(
      *this, key, [](const Node& n) { return json::read_u32(n, Road::Value); }, QUARN_INVALID);
}

Result<std::vector<std::string>> Args::texts(std::string_view key) const {
  return required_arg<std::vector<std::string>>(
      *this, key, [](const Node& n) { return json::read_string_list(n, Road::Value); },
      QUARN_INVALID);
}

Result<json::TextMap> Args::text_map(std::string_view key) const {
  return required_arg<json::TextMap>(
      *this, key, [](const Node& n) { return json::read_text_map(n, Road::Value); }, QUARN_INVALID);
}

#undef QUARN_INVALID

Result<std::optional<std::string>> Args::opt_text(std::string_view key) const {
  auto v = TRY(raw(key, false));
  if (v == nullptr || v->is_null()) return std::optional<std::string>{};
  auto r = json::read_string(json::from_value(*v), Road::Value);
  if (!r) return fail(invalid(key, r.error().message));
  return std::optional<std::string>(std::move(*r));
}

void CommandTable::add(std::string name, Runs runs, Body body, Signature signature) {
  Command command{std::move(name), runs, std::move(body), std::move(signature)};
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

// Runs a body and turns its outcome, a throw included, into the reply: a
// command must be answered whatever happens inside it. Running out of memory
// is one such throw (a reply too large to build); the memory of whatever was
// being built is free again once the throw has left the body.
Reply run_body(const Command& cmd, AppState& state, const Call& call) {
  try {
    const auto* declared = cmd.signature.reply ? &cmd.signature.args : nullptr;
    Args args(cmd.name, call.args, declared);
    auto result = cmd.body(state, args);
    if (result) return reply_json(std::move(*result));
    return error_to_invoke_error(result.error());
  } catch (const std::bad_alloc&) {
    return out_of_memory();
  } catch (const std::exception& e) {
    return error_to_invoke_error(Error::msg(fmt::format("Unexpected failure: {}", e.what())));
  } catch (...) {
    return error_to_invoke_error(Error::msg("Unexpected failure."));
  }
}

// Runs the call's command and answers it, letting no throw out. Handing the
// reply over may copy it again (into a message for the page, a line of
// output) and throw there; a delivery that threw has not answered, so a short
// error is delivered in its place.
void answer(const Command& cmd, AppState& state, const Call& call) noexcept {
  bool memory = true;
  try {
    call.reply(run_body(cmd, state, call));
    return;
  } catch (const std::bad_alloc&) {
  } catch (...) {
    memory = false;
  }
  try {
    call.reply(memory ? out_of_memory() : error_to_invoke_error(Error::msg("Unexpected failure.")));
  } catch (...) {
    // Nothing is left to answer with: the call stays unanswered rather than
    // taking the program down.
  }
}

}  // namespace

bool invoke_handler(const CommandTable& table, const std::shared_ptr<AppState>& state, Call call) {
  const Command* cmd = table.find(call.name);
  if (!cmd) return false;
  if (!state) {
    call.reply(error_to_invoke_error(Error::msg(fmt::format(
        "state not managed for field `state` on command `{}`. You must call `.manage()` before "
        "using this command",
        call.name))));
    return true;
  }
  if (cmd->runs == Runs::Sync) {
    answer(*cmd, *state, call);
    return true;
  }
  auto runtime = state->app_handle.runtime;
  runtime->spawn([cmd, state, call = std::move(call)]() mutable { answer(*cmd, *state, call); });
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
