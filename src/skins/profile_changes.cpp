/*
 * Changes the cape a player wears and saves a copy of the worn skin, both with the active
 * account's token. The cape change builds its view from the profile in the answer, without a
 * second fetch; the copy goes from a freshly fetched profile to its active skin, the texture's
 * bytes and then the library.
 */
#include "skins/profile_changes.hpp"

#include <fmt/format.h>

#include "auth/refresh.hpp"
#include "net/http.hpp"
#include "net/http_client.hpp"
#include "net/status_text.hpp"
#include "skins/skin_variant.hpp"
#include "skins/textures.hpp"
#include "util/json.hpp"

namespace quarn {

namespace {

struct CapeChange {
  std::string cape_id;
};

std::string cape_body(const std::string& cape_id) {
  static const std::vector<json::Field<CapeChange>> fields{
      json::field("capeId", &CapeChange::cape_id),
  };
  json::Writer w;
  json::write_record(w, CapeChange{cape_id}, fields);
  return w.take();
}

}  // namespace

Result<ProfileView> set_active_cape(const Accounts& accounts,
                                    const std::optional<std::string>& cape_id) {
  auto access = TRY(require_account(accounts));
  auto url = accounts.endpoints.minecraft_services.url("/minecraft/profile/capes/active");
  // One address serves both cases: an id goes as a PUT with a JSON body, no id as a DELETE without
  // one.
  auto req = cape_id ? HttpRequest::put(std::move(url)).json_text(cape_body(*cape_id))
                     : HttpRequest::del(std::move(url));
  req.bearer(std::move(access.mc_token));
  auto resp = TRY(accounts.client->send(req));
  if (!resp.success())
    return fail(
        Error::msg(fmt::format("Mojang rejected the cape change ({}).", status_text(resp.status))));
  auto profile = TRY(parse_mc_profile(resp));
  return profile_view(accounts, std::move(profile));
}

Result<SkinView> save_current_skin(const Accounts& accounts, SkinLibrary& library) {
  auto access = TRY(require_account(accounts));
  // There are two layers here: TRY hands on a failed fetch, and the value it leaves may still be
  // empty, which the next line tests.
  auto profile = TRY(fetch_mc_profile(*accounts.client, accounts.endpoints, access.mc_token));
  if (!profile) return fail(Error::msg("No Minecraft profile"));
  const McSkin* skin = active_skin(*profile);
  if (!skin) return fail(Error::msg("This account has no skin set"));
  auto bytes = TRY(http_get_bytes(*accounts.client, https_texture_url(skin->url)));
  auto name = fmt::format("{}'s skin", access.account.name);
  return add_saved_skin(accounts, library, bytes, name, skin_model_of(skin));
}

}  // namespace quarn
