// The game's options and the resource packs chosen in them.

#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "commands/replies.hpp"
#include "instances/store.hpp"
#include "packs/game_options.hpp"
#include "packs/options_file.hpp"
#include "packs/pack_format.hpp"
#include "packs/resource_packs.hpp"

namespace quarn {

namespace {

Result<std::string> get_game_options(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto instance = TRY(load_instance(folders(state), id));
  return game_options_json(
      read_options_file(options_file(resolve_game_dir(folders(state), instance))));
}

Result<std::string> set_game_options(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto values = TRY(args.text_map("values"));
  TRY(ensure_not_running(state.running_games, id));
  auto instance = TRY(load_instance(folders(state), id));
  const auto file = options_file(resolve_game_dir(folders(state), instance));
  auto list = TRY(read_line_file_to_change(file, ':'));
  TRY(apply_game_options(list, values));
  TRY(write_options_file(file, list));
  return null_reply();
}

Result<std::string> list_resource_packs(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto instance = TRY(load_instance(folders(state), id));
  return resource_pack_rows_json(resource_pack_rows(folders(state), instance));
}

Result<std::string> set_resource_packs(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto enabled = TRY(args.texts("enabled"));
  TRY(ensure_not_running(state.running_games, id));
  auto instance = TRY(load_instance(folders(state), id));
  const auto game_dir = resolve_game_dir(folders(state), instance);
  const auto file = options_file(game_dir);
  auto list = TRY(read_line_file_to_change(file, ':'));
  TRY(choose_resource_packs(list, enabled, game_pack_format(folders(state), instance),
                            game_dir / "resourcepacks"));
  TRY(write_options_file(file, list));
  return null_reply();
}

}  // namespace

void add_pack_commands(CommandTable& table) {
  const auto id = arg<std::string>("id");
  table.add("get_game_options", Runs::Sync, get_game_options, {returns<json::TextMap>(), {id}});
  table.add("set_game_options", Runs::Sync, set_game_options,
            {returns<std::nullptr_t>(), {id, arg<json::TextMap>("values")}});
  table.add("list_resource_packs", Runs::Sync, list_resource_packs,
            {returns<std::vector<ResourcePackRow>>(), {id}});
  table.add("set_resource_packs", Runs::Sync, set_resource_packs,
            {returns<std::nullptr_t>(), {id, arg<std::vector<std::string>>("enabled")}});
}

}  // namespace quarn
