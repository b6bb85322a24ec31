// Quarn's cosmetics service: the skins page's status, the player's Quarn
// cape, deleting the player's data there, and whether a game can show capes.

#include <optional>

#include "auth/refresh.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "cosmetics/companion_mod.hpp"
#include "cosmetics/cosmetics_service.hpp"

namespace quarn {

namespace {

// All four keys travel: a missing one reads as "keep".
struct QuarnCapeArgs {
  // The keys are bound to members of CapeChoice and embedded, so a caller sends them beside each
  // other and not inside a "choice" object.
  CapeChoice choice;
  static ArgFields<QuarnCapeArgs> fields() {
    return json::embed(
        &QuarnCapeArgs::choice,
        std::vector{arg("preset", &CapeChoice::preset), arg("image", &CapeChoice::image),
                    arg("frames", &CapeChoice::frames), arg("delay", &CapeChoice::delay)});
  }
};

struct CosmeticsSupportArgs {
  std::string loader;
  std::string game_version;
  static ArgFields<CosmeticsSupportArgs> fields() {
    return {arg("loader", &CosmeticsSupportArgs::loader),
            arg("gameVersion", &CosmeticsSupportArgs::game_version)};
  }
};

// Changing the cape and deleting the data both start here, so without a usable account they fail
// before the cosmetics call is made. Only the token is moved out of `access`; the uuid and name
// are copied from its account.
Result<CosmeticsPlayer> signed_in_player(AppState& state) {
  auto access = TRY(require_account(accounts(state)));
  return CosmeticsPlayer{access.account.uuid, access.account.name, std::move(access.mc_token)};
}

// Works without an account: the uuid then stays empty and the status is still fetched. It reads
// the active account from the stored data instead of calling require_account, because the uuid is
// all it passes on.
Result<CosmeticsStatus> cosmetics_status(AppState& state, const NoArgs&) {
  std::optional<std::string> uuid;
  if (auto account = active_account(folders(state))) uuid = account->uuid;
  return fetch_cosmetics_status(services(state), uuid);
}

Result<std::optional<QuarnCape>> set_quarn_cape(AppState& state, const QuarnCapeArgs& args) {
  auto player = TRY(signed_in_player(state));
  return change_quarn_cape(services(state), player, args.choice);
}

// Takes the cosmetics session as well as the player, the same session object the launcher is given
// in contexts.cpp. The null reply is reached only when the deletion succeeded.
Result<std::nullptr_t> delete_quarn_data(AppState& state, const NoArgs&) {
  auto player = TRY(signed_in_player(state));
  TRY(delete_quarn_player(services(state), *state.cosmetics_session, player));
  return nullptr;
}

// Answers false instead of failing when there is no jar for the game version. The loader is
// compared exactly, so "Fabric" gives false, and the jar is looked up only once the loader has
// matched.
Result<bool> cosmetics_supported(AppState& state, const CosmeticsSupportArgs& args) {
  return args.loader == "fabric" &&
         cosmetics_mod_jar(state.resource_dir, args.game_version).has_value();
}

}  // namespace

// The three commands that use the online service run Async; the support check only looks for a jar
// under the resource folder and runs Sync.
void add_cosmetics_commands(CommandTable& table) {
  table.add("cosmetics_status", Runs::Async, cosmetics_status);
  table.add("set_quarn_cape", Runs::Async, set_quarn_cape);
  table.add("delete_quarn_data", Runs::Async, delete_quarn_data);
  table.add("cosmetics_supported", Runs::Sync, cosmetics_supported);
}

}  // namespace quarn
