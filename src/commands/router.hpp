#pragma once
// The command router: every call from the web UI (or the headless runner)
// arrives here by name with one JSON object of named arguments and is answered
// exactly once.
//
// A command is one typed function: its body takes a context and a record of
// its arguments and gives its reply as a value,
//
//   Result<InstanceView> get_instance(AppState& state, const IdArgs& args);
//
// and the router reads the arguments by the record's field table, writes the
// reply by json::write_as, and gives the page the command's signature
// (quarn-typegen) from the same two types. Nothing restates a key or a
// shape.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/shell.hpp"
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
  // The shell the call came through (the window's bridge), for the shell's
  // own operations; without one they use the state's.
  Shell* shell = nullptr;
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

// The members of a command's argument record A, read from the call's object
// by key: A names them in `static ArgFields<A> fields()`, in the order a
// fault among them is reported.
template <class A>
using ArgFields = std::vector<json::Field<A>>;

// One argument, read as read_as<M> reads it, or by `reader`. An argument
// that is no std::optional must be given; an optional one may be left out or
// given as null.
template <class A, class M>
json::Field<A> arg(const char* key, M A::*member);
template <class A, class M>
json::Field<A> arg(
    const char* key, M A::*member,
    std::type_identity_t<json::ReadResult<M> (*)(const json::Node&, json::Road)> reader);

// The arguments of a command that takes none.
struct NoArgs {
  static ArgFields<NoArgs> fields() { return {}; }
};

// The shell's own operations (the window, zoom, dialogs, the app version,
// the updater) run on the shell the call came through, and before the setup
// step has made the state too: `state` is null then.
struct ShellCall {
  Shell& shell;
  std::shared_ptr<AppState> state;
};

// How a body that answers after it returns (a dialog, the updater) gives its
// reply: called once, from any thread.
template <class R>
using Later = std::function<void(Result<R>)>;

// The error for arguments that could not be read, from the key and the
// reader's reason; by default "invalid args `{key}` for command `{name}`:
// {reason}". The shell's operations word theirs as they always have.
using ArgsRefused =
    std::function<Error(std::string_view command, std::string_view key, std::string_view reason)>;

enum class Runs { Sync, Async };

struct Command {
  std::string name;
  Runs runs;
  // Reads the arguments, runs the body with its context and answers through
  // the reply it is given, now or (for a body that answers later) after.
  // Throws are the router's to turn into errors.
  std::function<void(const std::shared_ptr<AppState>&, const Call&, const ReplyFn&)> run;
  Signature signature;
  // Whether the body takes the application state, and so needs it made.
  bool takes_state = true;
};

// The table of known commands. Each subsystem's install step adds its
// families' commands at start (the add_*_commands of commands/families.hpp).
class CommandTable {
 public:
  // `body` is one of
  //   Result<R>(AppState&, const A&)
  //   Result<R>(const ShellCall&, const A&)
  //   void(AppState& or const ShellCall&, const A&, Later<R>)
  // for an argument record A and a reply R that json::write_as writes and
  // json::ts_type describes. A body on the shell runs Sync, where the call
  // arrives.
  template <class Body>
  void add(std::string name, Runs runs, Body body, ArgsRefused refused = {});

  const std::vector<Command>& commands() const { return commands_; }
  const Command* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  void put(Command command);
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
