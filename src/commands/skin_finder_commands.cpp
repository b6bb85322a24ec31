// Skins found online: by player name and by link.

#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "skins/finder.hpp"
#include "state/app_state.hpp"

namespace quarn {

namespace {

Result<std::string> find_player_skin_command(AppState& state, const Args& args) {
  auto name = TRY(args.text("name"));
  auto found = TRY(find_player_skin(core(state), name));
  return found_skin_json(found);
}

Result<std::string> fetch_skin_link_command(AppState& state, const Args& args) {
  auto url = TRY(args.text("url"));
  auto found = TRY(fetch_skin_link(*state.client, state.endpoints.textures, url));
  return found_skin_json(found);
}

}  // namespace

void add_skin_finder_commands(CommandTable& table) {
  table.add("find_player_skin", Runs::Async, find_player_skin_command,
            {returns<FoundSkin>(), {arg<std::string>("name")}});
  table.add("fetch_skin_link", Runs::Async, fetch_skin_link_command,
            {returns<FoundSkin>(), {arg<std::string>("url")}});
}

}  // namespace quarn
