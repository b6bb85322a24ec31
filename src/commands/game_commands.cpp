#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "commands/replies.hpp"
#include "minecraft/launch/games.hpp"
#include "minecraft/launch/launch.hpp"

namespace quarn {

namespace {

Result<std::string> launch_instance(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto options = TRY(args.opt_record<LaunchOptions>("options", [](const json::Node& n) {
    return launch_options_from_node(n, json::Road::Value);
  }));
  TRY(launch_game(launcher(state.shared_from_this()), id, options.value_or(LaunchOptions{})));
  return null_reply();
}

Result<std::string> stop_instance(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  TRY(request_stop(state.running_games, id));
  return null_reply();
}

Result<std::string> running_instances(AppState& state, const Args&) {
  return running_instances_json(state.running_games);
}

Result<std::string> inject_game_log(AppState&, const Args& args) {
  TRY(args.text("id"));
  TRY(args.text("text"));
  return fail(Error::msg("Only available in development builds."));
}

}  // namespace

void add_game_commands(CommandTable& table) {
  const auto id = arg<std::string>("id");
  table.add("launch_instance", Runs::Async, launch_instance,
            {returns<std::nullptr_t>(), {id, arg<std::optional<LaunchOptions>>("options")}});
  table.add("stop_instance", Runs::Sync, stop_instance, {returns<std::nullptr_t>(), {id}});
  table.add("running_instances", Runs::Sync, running_instances,
            {returns<std::vector<RunningGameInfo>>()});
  table.add("inject_game_log", Runs::Sync, inject_game_log,
            {returns<std::nullptr_t>(), {id, arg<std::string>("text")}});
}

}  // namespace quarn
