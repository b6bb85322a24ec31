/*
 * Fetches the active account's cape as a data URL, and opens the cape editor after a join at the
 * session server. Both paths test the account's name before sending anything. The editor path must
 * join first, because the page address carries the same server id that the join announced.
 */
#include "optifine/optifine_cape.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "auth/refresh.hpp"
#include "net/endpoints.hpp"
#include "net/http_client.hpp"
#include "platform/random.hpp"
#include "platform/shell.hpp"
#include "skins/skin_png.hpp"
#include "util/json.hpp"

namespace quarn {

namespace {

// Removes every dash, so a 36-character UUID comes out with 32 characters.
std::string without_dashes(std::string_view uuid) {
  std::string out(uuid);
  std::erase(out, '-');
  return out;
}

// The session server's join request. The access token goes there in this
// body and nowhere else.
struct SessionJoin {
  std::string access_token;
  std::string selected_profile;
  std::string server_id;
};

// Ties the members to their JSON names. The table is built on the first call and shared by later
// ones, so the reference stays valid.
const std::vector<json::Field<SessionJoin>>& session_join_fields() {
  static const std::vector<json::Field<SessionJoin>> fields{
      json::field("accessToken", &SessionJoin::access_token),
      json::field("selectedProfile", &SessionJoin::selected_profile),
      json::field("serverId", &SessionJoin::server_id),
  };
  return fields;
}

}  // namespace

// The accepted characters need no escaping, so callers can put the name straight into a path or
// query.
bool is_optifine_name(std::string_view name) {
  if (name.empty() || name.size() > 16) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

std::string optifine_editor_url(const Endpoint& optifine, std::string_view profile_id,
                                std::string_view name, std::string_view server_id) {
  // Nothing is escaped here: a value holding "&" or "#" would change the query, so callers pass
  // values free of them.
  return optifine.url(fmt::format("/capeChange?u={}&n={}&s={}", profile_id, name, server_id));
}

Result<std::optional<std::string>> optifine_cape(const Fetching& core) {
  auto account = active_account(core);
  if (!account || !is_optifine_name(account->name)) return std::optional<std::string>{};
  auto req =
      HttpRequest::get(core.endpoints.optifine.url(fmt::format("/capes/{}.png", account->name)));
  auto resp = TRY(core.client->send(req));
  // Tested before the range below, which contains 404: no cape is an ordinary answer, not an
  // error.
  if (resp.status == 404) return std::optional<std::string>{};
  if (resp.status >= 400 && resp.status <= 599)
    return fail(Error::msg(fmt::format("Couldn't reach OptiFine's cape server: {}",
                                       status_error_text(resp.status, req.url))));
  // A status outside 400 to 599 gets this far whatever it is, so the bytes decide whether there is
  // a cape.
  if (!is_acceptable_cape_png(resp.body)) return std::optional<std::string>{};
  return std::optional<std::string>(png_data_url(resp.body));
}

Status open_optifine_cape_editor(const Accounts& accounts) {
  auto access = TRY(require_account(accounts));
  const Account& account = access.account;
  if (!is_optifine_name(account.name))
    return fail(Error::msg("This account's name can't be used with OptiFine."));
  const std::string profile_id = without_dashes(account.uuid);
  // Made once per call and used twice, in the join body and in the editor address; the two have to
  // match.
  const std::string server_id = uuid_v4_simple();
  auto req = HttpRequest::post(accounts.endpoints.session_server.url("/session/minecraft/join"));
  json::Writer w;
  json::write_record(w, SessionJoin{access.mc_token, profile_id, server_id}, session_join_fields());
  req.json_text(w.take());
  auto resp = TRY(accounts.client->send(req));
  // Stops here on a refused join, so the browser is opened only after the session server has
  // accepted it.
  if (!resp.success())
    return fail(Error::msg(fmt::format(
        "Mojang didn't confirm your session ({}). Try signing in again.", resp.status)));
  auto page = optifine_editor_url(accounts.endpoints.optifine, profile_id, account.name, server_id);
  if (auto opened = accounts.app_handle.shell->open_url(page); !opened)
    return fail(Error::msg(opened.error().display()));
  return ok();
}

}  // namespace quarn
