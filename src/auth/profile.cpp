/*
 * Fetches the player's game profile and reads it from JSON. fetch_mc_profile sends the request and
 * sorts the answers by status, and parse_mc_profile turns the body into a profile, with the
 * read_node functions reading the elements of its skin and cape lists. active_skin picks the skin
 * that a sign-in stores with the account.
 */
#include "auth/profile.hpp"

#include "net/endpoints.hpp"
#include "net/http_client.hpp"
#include "util/json.hpp"

namespace quarn {

using json::Node;
using json::Road;

json::ReadResult<McSkin> read_node(const Node& n, Road road, std::type_identity<McSkin>) {
  return json::read_record<McSkin>(n, road, "struct McSkin", McSkin{},
                                   {
                                       json::field("id", &McSkin::id, true),
                                       json::field("state", &McSkin::state, true),
                                       json::field("url", &McSkin::url, true),
                                       json::field("variant", &McSkin::variant),
                                   });
}

json::ReadResult<McCape> read_node(const Node& n, Road road, std::type_identity<McCape>) {
  return json::read_record<McCape>(n, road, "struct McCape", McCape{},
                                   {
                                       json::field("id", &McCape::id, true),
                                       json::field("state", &McCape::state, true),
                                       json::field("url", &McCape::url, true),
                                       json::field("alias", &McCape::alias),
                                   });
}

namespace {

// Only the id and the name are marked required; without skins or capes the lists stay empty, as in
// the default McProfile.
json::ReadResult<McProfile> read_profile(const Node& n) {
  return json::read_record<McProfile>(n, Road::Text, "struct McProfile", McProfile{},
                                      {
                                          json::field("id", &McProfile::id, true),
                                          json::field("name", &McProfile::name, true),
                                          json::field("skins", &McProfile::skins),
                                          json::field("capes", &McProfile::capes),
                                      });
}

}  // namespace

Result<McProfile> parse_mc_profile(const HttpResponse& response) {
  auto doc = json::parse_document(response.body);
  // Broken JSON and a wrong shape give the same kind of error, differing only in the text.
  if (!doc) return fail(body_decode_error(doc.error().text()));
  auto profile = read_profile(*doc);
  if (!profile) return fail(body_decode_error(profile.error().text()));
  return std::move(*profile);
}

Result<std::optional<McProfile>> fetch_mc_profile(const HttpClient& client,
                                                  const Endpoints& endpoints,
                                                  std::string_view mc_token) {
  auto req = HttpRequest::get(endpoints.minecraft_services.url("/minecraft/profile"))
                 .bearer(std::string(mc_token));
  auto resp = TRY(client.send(req));
  // Must come before the range check below, which would otherwise report a player without a
  // profile as a failed request.
  if (resp.status == 404) return std::optional<McProfile>{};
  if (resp.status >= 400 && resp.status <= 599)
    return fail(Error::http(status_error_text(resp.status, req.url)));
  // Reached by every status outside 400 to 599, so an answer without a usable body fails here as a
  // decode error.
  auto profile = TRY(parse_mc_profile(resp));
  return std::optional<McProfile>(std::move(profile));
}

// The pointer leads into `profile.skins`: it holds only while the profile lives and its list is
// unchanged. Null when no skin is active, an empty list included.
const McSkin* active_skin(const McProfile& profile) {
  for (const auto& skin : profile.skins)
    if (skin.state == "ACTIVE") return &skin;
  return nullptr;
}

}  // namespace quarn
