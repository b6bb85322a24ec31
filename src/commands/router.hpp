#pragma once
// The command router: every call from the web UI (or the headless runner)
// arrives here by name with one JSON object of named arguments and is answered
// exactly once.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/app_state.hpp"
#include "util/json.hpp"

namespace quarn {

// The answer to one call. ok: `json` is the compact JSON text of the result.
// Not ok: `json` is the JSON text of the error value (a JSON string).
struct Reply {
  bool ok = false;
  std::string json;
};

using ReplyFn = std::function<void(Reply)>;

struct Call {
  std::string name;
  // The arguments as delivered; nullopt when the shell delivered a raw byte
  // body instead of JSON.
  std::optional<json::Value> args = json::Value::object();
  ReplyFn reply;
};

// Typed access to a call's arguments. Every getter fails with the
// "invalid args `{key}` for command `{name}`: {reason}" text.
class Args {
 public:
  Args(std::string_view command, const std::optional<json::Value>& args)
      : command_(command), args_(args) {}

  Result<std::string> text(std::string_view key) const;
  Result<std::optional<std::string>> opt_text(std::string_view key) const;
  Result<bool> flag(std::string_view key) const;
  Result<std::uint64_t> count(std::string_view key) const;  // "usize"
  Result<std::uint32_t> count32(std::string_view key) const;
  Result<std::vector<std::string>> texts(std::string_view key) const;
  // An object whose members are all texts.
  Result<json::TextMap> text_map(std::string_view key) const;
  // A record read from the value road by `reader`; `optional` records take
  // nullopt when missing or null.
  template <class T>
  Result<T> record(std::string_view key,
                   const std::function<json::ReadResult<T>(const json::Node&)>& reader) const;
  template <class T>
  Result<std::optional<T>> opt_record(
      std::string_view key,
      const std::function<json::ReadResult<T>(const json::Node&)>& reader) const;
  // The raw value of a key (nullptr when missing), after the bytes-body check.
  Result<const json::Value*> raw(std::string_view key, bool required) const;

  std::string_view command() const { return command_; }

 private:
  Error invalid(std::string_view key, std::string_view reason) const;
  Error missing(std::string_view key) const;
  std::string_view command_;
  const std::optional<json::Value>& args_;
};

// A command body: compact JSON text of the result, or the error.
using Body = std::function<Result<std::string>(AppState& state, const Args& args)>;

enum class Runs { Sync, Async };

struct Command {
  std::string name;
  Runs runs;
  Body body;
};

// The table of known commands. Each subsystem's install step adds its
// families' commands at start (the add_*_commands of commands/families.hpp).
class CommandTable {
 public:
  void add(std::string name, Runs runs, Body body);
  const Command* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  std::vector<Command> commands_;
};

// Answers a call: false when the name is unknown (the caller answers
// "Command {} not found"); else true, and the call is or will be answered.
// A body that throws, or a reply that throws while `reply` hands it over, is
// answered with an error instead ("There was not enough memory to finish
// that." when memory ran out); no throw leaves the router.
// `state` may be null when the setup step never completed.
bool invoke_handler(const CommandTable& table, const std::shared_ptr<AppState>& state, Call call);

// Same, also answering an unknown name itself.
void dispatch(const CommandTable& table, const std::shared_ptr<AppState>& state, Call call);

Reply error_to_invoke_error(const Error& e);
Reply reply_json(std::string compact_json);
std::string not_found_text(std::string_view name);

}  // namespace quarn

#include "commands/router.inl"
