// The player's game profile: showing it, wearing a library skin or a cape,
// and keeping the skin being worn.

#include "auth/refresh.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "skins/library.hpp"
#include "skins/profile_changes.hpp"
#include "skins/profile_view.hpp"
#include "skins/upload.hpp"

namespace quarn {

namespace {

Result<std::string> get_profile(AppState& state, const Args&) {
  auto access = TRY(require_account(accounts(state)));
  auto profile = TRY(fetch_mc_profile(*state.client, state.endpoints, access.mc_token));
  if (!profile) return fail(Error::msg("This account has no Minecraft profile"));
  sync_account_name(folders(state), *profile);
  return serialize_profile_view(profile_view(core(state), std::move(*profile)));
}

Result<std::string> apply_skin(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto view = TRY(apply_library_skin(accounts(state), id));
  return serialize_profile_view(view);
}

Result<std::string> set_cape(AppState& state, const Args& args) {
  auto cape_id = TRY(args.opt_text("capeId"));
  auto view = TRY(set_active_cape(accounts(state), cape_id));
  return serialize_profile_view(view);
}

Result<std::string> save_current_skin_command(AppState& state, const Args&) {
  auto view = TRY(save_current_skin(accounts(state), *state.skin_library));
  return skin_view_json(view);
}

}  // namespace

void add_skin_commands(CommandTable& table) {
  table.add("get_profile", Runs::Async, get_profile, {returns<ProfileView>()});
  table.add("apply_skin", Runs::Async, apply_skin,
            {returns<ProfileView>(), {arg<std::string>("id")}});
  table.add("set_cape", Runs::Async, set_cape,
            {returns<ProfileView>(), {arg<std::optional<std::string>>("capeId")}});
  table.add("save_current_skin", Runs::Async, save_current_skin_command, {returns<SkinView>()});
}

}  // namespace quarn
