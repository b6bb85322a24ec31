/*
 * Starts, stops and lists games. The three share the state's running_games: the launcher's game
 * host is built with it, a stop request looks up the instance's id in it, and the list is read
 * straight from it. Launch options are optional from the decoder onwards and become defaults only
 * at the launch itself.
 */
#include "commands/args.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "minecraft/launch/games.hpp"
#include "minecraft/launch/launch.hpp"

namespace quarn {

namespace {

struct LaunchInstanceArgs {
  std::string id;
  std::optional<LaunchOptions> options;
  static ArgFields<LaunchInstanceArgs> fields() {
    return {arg("id", &LaunchInstanceArgs::id),
            arg("options", &LaunchInstanceArgs::options,
                [](const json::Node& n,
                   json::Road road) -> json::ReadResult<std::optional<LaunchOptions>> {
                  // An explicit null means no options were chosen. Anything else must decode as
                  // launch options, and a value that doesn't fails the call before a launch
                  // begins.
                  if (n.type == json::Node::Type::Null) return std::nullopt;
                  return launch_options_from_node(n, road);
                })};
  }
};

struct InjectLogArgs {
  std::string id;
  std::string text;
  static ArgFields<InjectLogArgs> fields() {
    return {arg("id", &InjectLogArgs::id), arg("text", &InjectLogArgs::text)};
  }
};

// Options that were not given become a default LaunchOptions here, so launch_game always receives
// a full set. Its error is passed on as the command's own.
Result<std::nullptr_t> launch_instance(AppState& state, const LaunchInstanceArgs& args) {
  TRY(launch_game(launcher(state.shared_from_this()), args.id,
                  args.options.value_or(LaunchOptions{})));
  return nullptr;
}

Result<std::nullptr_t> stop_instance(AppState& state, const IdArgs& args) {
  TRY(request_stop(state.running_games, args.id));
  return nullptr;
}

Result<std::vector<RunningGameInfo>> running_instances(AppState& state, const NoArgs&) {
  return state.running_games.list();
}

// Refuses every call, whatever the id and text; neither parameter is used.
Result<std::nullptr_t> inject_game_log(AppState&, const InjectLogArgs&) {
  return fail(Error::msg("Only available in development builds."));
}

}  // namespace

void add_game_commands(CommandTable& table) {
  table.add("launch_instance", Runs::Async, launch_instance);
  table.add("stop_instance", Runs::Sync, stop_instance);
  table.add("running_instances", Runs::Sync, running_instances);
  table.add("inject_game_log", Runs::Sync, inject_game_log);
}

}  // namespace quarn
