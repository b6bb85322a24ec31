// Skins found online: by player name and by link.

#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "skins/finder.hpp"
#include "state/app_state.hpp"

namespace quarn {

namespace {

struct PlayerSkinArgs {
  std::string name;
  static ArgFields<PlayerSkinArgs> fields() { return {arg("name", &PlayerSkinArgs::name)}; }
};

struct SkinLinkArgs {
  std::string url;
  static ArgFields<SkinLinkArgs> fields() { return {arg("url", &SkinLinkArgs::url)}; }
};

// Passes the name on as typed; its errors reach the page unchanged.
Result<FoundSkin> find_player_skin_command(AppState& state, const PlayerSkinArgs& args) {
  return find_player_skin(core(state), args.name);
}

// The textures endpoint comes from the state's configured endpoints, not from the page.
Result<FoundSkin> fetch_skin_link_command(AppState& state, const SkinLinkArgs& args) {
  return fetch_skin_link(*state.client, state.endpoints.textures, args.url);
}

}  // namespace

// Neither handler puts anything in the library itself; save_found_skin is the command that stores
// a found skin.
void add_skin_finder_commands(CommandTable& table) {
  table.add("find_player_skin", Runs::Async, find_player_skin_command);
  table.add("fetch_skin_link", Runs::Async, fetch_skin_link_command);
}

}  // namespace quarn
