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

// One argument a command takes: its key, its TypeScript type, and whether
// the page may leave it out (`key?:`).
struct ArgDecl {
  std::string key;
  json::TsFn ts;
  bool optional = false;
};

// What a command takes and answers, for the page's types (quarn-typegen).
struct Signature {
  json::TsFn reply;
  std::vector<ArgDecl> args = {};
};

// An argument of C++ type A (what the body reads it as); std::optional<X>
// may be left out, or given as null.
template <class A>
ArgDecl arg(std::string key) {
  return ArgDecl{std::move(key), &json::ts_type<A>, json::detail::IsOptional<A>::value};
}
// A reply of C++ type R, written by json::write_as<R> or in its layout.
template <class R>
json::TsFn returns() {
  return &json::ts_type<R>;
}

// Typed access to a call's arguments. Every getter fails with the
// "invalid args `{key}` for command `{name}`: {reason}" text.
class Args {
 public:
  // `declared`, when given, is what the command declares it takes; test-hook
  // builds then stop on a key read that is not among them, so the suites
  // prove the declarations the page's types are made from.
  Args(std::string_view command, const std::optional<json::Value>& args,
       const std::vector<ArgDecl>* declared = nullptr)
      : command_(command), args_(args), declared_(declared) {}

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
  void check_declared(std::string_view key) const;
  std::string_view command_;
  const std::optional<json::Value>& args_;
  const std::vector<ArgDecl>* declared_;
};

// A command body: compact JSON text of the result, or the error.
using Body = std::function<Result<std::string>(AppState& state, const Args& args)>;

enum class Runs { Sync, Async };

struct Command {
  std::string name;
  Runs runs;
  Body body;
  Signature signature;
};

// The table of known commands. Each subsystem's install step adds its
// families' commands at start (the add_*_commands of commands/families.hpp).
class CommandTable {
 public:
  // Every command of the families states its signature; quarn-typegen
  // refuses a table with one that does not. Tests' own commands may leave it
  // out.
  void add(std::string name, Runs runs, Body body, Signature signature = {});
  const std::vector<Command>& commands() const { return commands_; }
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
