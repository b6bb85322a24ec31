// The game's options and the resource packs chosen in them.

#include "commands/args.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "instances/store.hpp"
#include "packs/game_options.hpp"
#include "packs/options_file.hpp"
#include "packs/pack_format.hpp"
#include "packs/resource_packs.hpp"

namespace quarn {

namespace {

struct GameOptionsArgs {
  std::string id;
  json::TextMap values;
  static ArgFields<GameOptionsArgs> fields() {
    // The values are read as a map from text to text, so an option such as a number is sent as its
    // text.
    return {arg("id", &GameOptionsArgs::id),
            arg("values", &GameOptionsArgs::values, json::read_text_map)};
  }
};

struct ResourcePacksArgs {
  std::string id;
  std::vector<std::string> enabled;
  static ArgFields<ResourcePacksArgs> fields() {
    return {arg("id", &ResourcePacksArgs::id), arg("enabled", &ResourcePacksArgs::enabled)};
  }
};

// Reading needs no check for a running game. The instance is loaded first because its settings
// decide which game directory holds the options file.
Result<json::TextMap> get_game_options(AppState& state, const IdArgs& args) {
  auto instance = TRY(load_instance(folders(state), args.id));
  return game_options(read_options_file(options_file(resolve_game_dir(folders(state), instance))));
}

Result<std::nullptr_t> set_game_options(AppState& state, const GameOptionsArgs& args) {
  // The game keeps its options in memory and writes the file itself, so a change made while it
  // runs could be overwritten. This comes first, before anything is read.
  TRY(ensure_not_running(state.running_games, args.id));
  auto instance = TRY(load_instance(folders(state), args.id));
  const auto file = options_file(resolve_game_dir(folders(state), instance));
  // A file that can't be read ends the command here, so it is never replaced by a list that lacks
  // its lines. The colon parts key from value, as in "fov:0.5".
  auto list = TRY(read_line_file_to_change(file, ':'));
  // The change is made to the list in memory; if it is refused, the file on disk is still as it
  // was.
  TRY(apply_game_options(list, args.values));
  TRY(write_options_file(file, list));
  return nullptr;
}

Result<std::vector<ResourcePackRow>> list_resource_packs(AppState& state, const IdArgs& args) {
  auto instance = TRY(load_instance(folders(state), args.id));
  return resource_pack_rows(folders(state), instance);
}

Result<std::nullptr_t> set_resource_packs(AppState& state, const ResourcePacksArgs& args) {
  TRY(ensure_not_running(state.running_games, args.id));
  auto instance = TRY(load_instance(folders(state), args.id));
  const auto game_dir = resolve_game_dir(folders(state), instance);
  const auto file = options_file(game_dir);
  auto list = TRY(read_line_file_to_change(file, ':'));
  // The choice is worked out from the instance's pack format as well as its resourcepacks folder,
  // both taken from the same loaded instance, so they can't disagree about which game is meant.
  TRY(choose_resource_packs(list, args.enabled, game_pack_format(folders(state), instance),
                            game_dir / "resourcepacks"));
  TRY(write_options_file(file, list));
  return nullptr;
}

}  // namespace

void add_pack_commands(CommandTable& table) {
  table.add("get_game_options", Runs::Sync, get_game_options);
  table.add("set_game_options", Runs::Sync, set_game_options);
  table.add("list_resource_packs", Runs::Sync, list_resource_packs);
  table.add("set_resource_packs", Runs::Sync, set_resource_packs);
}

}  // namespace quarn
