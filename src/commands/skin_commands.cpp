// The player's game profile: showing it, wearing a library skin or a cape,
// and keeping the skin being worn.

#include "auth/refresh.hpp"
#include "commands/args.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "skins/library.hpp"
#include "skins/profile_changes.hpp"
#include "skins/profile_view.hpp"
#include "skins/upload.hpp"

namespace quarn {

namespace {

struct SetCapeArgs {
  std::optional<std::string> cape_id;
  static ArgFields<SetCapeArgs> fields() { return {arg("capeId", &SetCapeArgs::cape_id)}; }
};

// The account comes first because the fetch needs its token. A fetch can succeed and still find no
// profile, which is refused separately from a failed request.
Result<ProfileView> get_profile(AppState& state, const NoArgs&) {
  auto access = TRY(require_account(accounts(state)));
  auto profile = TRY(fetch_mc_profile(*state.client, state.endpoints, access.mc_token));
  if (!profile) return fail(Error::msg("This account has no Minecraft profile"));
  // Has to come before the return, which moves the profile away.
  sync_account_name(folders(state), *profile);
  return profile_view(core(state), std::move(*profile));
}

Result<ProfileView> apply_skin(AppState& state, const IdArgs& args) {
  return apply_library_skin(accounts(state), args.id);
}

// The cape id stays optional all the way, so set_active_cape is told apart "no cape id" from an
// id.
Result<ProfileView> set_cape(AppState& state, const SetCapeArgs& args) {
  return set_active_cape(accounts(state), args.cape_id);
}

// The longer name keeps the handler distinct from the save_current_skin it calls.
Result<SkinView> save_current_skin_command(AppState& state, const NoArgs&) {
  return save_current_skin(accounts(state), *state.skin_library);
}

}  // namespace

// These are Runs::Async since a profile is fetched over the network.
void add_skin_commands(CommandTable& table) {
  table.add("get_profile", Runs::Async, get_profile);
  table.add("apply_skin", Runs::Async, apply_skin);
  table.add("set_cape", Runs::Async, set_cape);
  table.add("save_current_skin", Runs::Async, save_current_skin_command);
}

}  // namespace quarn
