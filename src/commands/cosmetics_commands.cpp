// Quarn's cosmetics service: the skins page's status, the player's Quarn
// cape, deleting the player's data there, and whether a game can show capes.

#include <optional>

#include "auth/refresh.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "commands/replies.hpp"
#include "cosmetics/companion_mod.hpp"
#include "cosmetics/cosmetics_service.hpp"

namespace quarn {

namespace {

Result<std::optional<std::uint32_t>> opt_u32(const Args& args, std::string_view key) {
  return args.opt_record<std::uint32_t>(
      key, [](const json::Node& n) { return json::read_u32(n, json::Road::Value); });
}

Result<CosmeticsPlayer> signed_in_player(AppState& state) {
  auto access = TRY(require_account(accounts(state)));
  return CosmeticsPlayer{access.account.uuid, access.account.name, std::move(access.mc_token)};
}

Result<std::string> cosmetics_status(AppState& state, const Args&) {
  std::optional<std::string> uuid;
  if (auto account = active_account(folders(state))) uuid = account->uuid;
  auto status = TRY(fetch_cosmetics_status(services(state), uuid));
  return cosmetics_status_json(status);
}

Result<std::string> set_quarn_cape(AppState& state, const Args& args) {
  CapeChoice choice;
  choice.preset = TRY(args.opt_text("preset"));
  choice.image = TRY(args.opt_text("image"));
  choice.frames = TRY(opt_u32(args, "frames"));
  choice.delay = TRY(opt_u32(args, "delay"));
  auto player = TRY(signed_in_player(state));
  auto cape = TRY(change_quarn_cape(services(state), player, choice));
  return quarn_cape_json(cape);
}

Result<std::string> delete_quarn_data(AppState& state, const Args&) {
  auto player = TRY(signed_in_player(state));
  TRY(delete_quarn_player(services(state), *state.cosmetics_session, player));
  return null_reply();
}

Result<std::string> cosmetics_supported(AppState& state, const Args& args) {
  auto loader = TRY(args.text("loader"));
  auto game_version = TRY(args.text("gameVersion"));
  bool supported =
      loader == "fabric" && cosmetics_mod_jar(state.resource_dir, game_version).has_value();
  json::Writer w;
  w.value(supported);
  return w.take();
}

}  // namespace

void add_cosmetics_commands(CommandTable& table) {
  table.add("cosmetics_status", Runs::Async, cosmetics_status, {returns<CosmeticsStatus>()});
  // All four keys travel: a missing one reads as "keep".
  table.add(
      "set_quarn_cape", Runs::Async, set_quarn_cape,
      {returns<std::optional<QuarnCape>>(),
       {arg<std::optional<std::string>>("preset"), arg<std::optional<std::string>>("image"),
        arg<std::optional<std::uint32_t>>("frames"), arg<std::optional<std::uint32_t>>("delay")}});
  table.add("delete_quarn_data", Runs::Async, delete_quarn_data, {returns<std::nullptr_t>()});
  table.add("cosmetics_supported", Runs::Sync, cosmetics_supported,
            {returns<bool>(), {arg<std::string>("loader"), arg<std::string>("gameVersion")}});
}

}  // namespace quarn
