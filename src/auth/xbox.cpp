/*
 * Trades a Microsoft access token for a game token through three POSTs, each built from the
 * answers before it. The user token from the first answer goes into the second request; the XSTS
 * token from the second, joined with the user hash from the first, goes into the third. Each
 * answer has its status checked and its body parsed before the next request is sent, and the first
 * failure ends the chain with its own message. All state is in local variables, so a failed
 * sign-in is simply started again from the Microsoft token.
 */
#include "auth/xbox.hpp"

#include <fmt/format.h>

#include <limits>

#include "auth/times.hpp"
#include "net/endpoints.hpp"
#include "net/http_client.hpp"
#include "util/json.hpp"

namespace quarn {

namespace {

using json::Node;
using json::Road;

// What the services expect to read in the bodies, whichever address the
// requests go to.
constexpr const char* kSiteName = "user.auth.xboxlive.com";
constexpr const char* kXboxRelyingParty = "http://auth.xboxlive.com";
constexpr const char* kGameRelyingParty = "rp://api.minecraftservices.com/";
constexpr std::int64_t kDefaultLifetimeSecs = 86400;

// Covers 400 to 599 only; any other status, a redirect included, goes on to the parser and is
// judged by its body.
bool failed_status(long status) {
  return status >= 400 && status <= 599;
}

// One value that can't be read as a string fails the whole claim object, and a repeated name keeps
// its last value.
json::ReadResult<std::map<std::string, std::string>> read_claim(const Node& n, Road road) {
  if (n.type != Node::Type::Object) return std::unexpected(json::invalid_type(n, "a map", road));
  std::map<std::string, std::string> claim;
  for (const auto& [k, v] : n.members) {
    auto text = json::read_string(v, road);
    if (!text) return std::unexpected(std::move(text.error()));
    claim[k] = std::move(*text);
  }
  return claim;
}

// Reads the answers of both the user authentication and XSTS, which share a shape: a Token, and
// DisplayClaims holding an xui array of claim objects. With one object whose uhs is "h", the
// result has xui[0]["uhs"] equal to "h".
json::ReadResult<XboxResp> read_xbox_resp(const Node& n) {
  using Claims = std::vector<std::map<std::string, std::string>>;
  auto read_claims = [](const Node& c, Road road) -> json::ReadResult<Claims> {
    if (c.type != Node::Type::Array)
      return std::unexpected(json::invalid_type(c, "a sequence", road));
    Claims out;
    for (const Node& item : c.items) {
      auto claim = read_claim(item, road);
      if (!claim) return std::unexpected(std::move(claim.error()));
      out.push_back(std::move(*claim));
    }
    return out;
  };
  struct DisplayClaims {
    Claims xui;
  };
  // The field tables here hold lambdas that refer to this call's locals, so unlike the tables of
  // the request bodies they must not be made static.
  auto read_display = [&](const Node& d, Road road) -> json::ReadResult<DisplayClaims> {
    return json::read_record<DisplayClaims>(
        d, road, "struct XboxClaims", DisplayClaims{},
        {json::Field<DisplayClaims>{
            "xui", true,
            [&](const Node& x, Road r, DisplayClaims& out) -> std::expected<void, json::ReadError> {
              auto claims = read_claims(x, r);
              if (!claims) return std::unexpected(claims.error());
              out.xui = std::move(*claims);
              return {};
            }}});
  };
  return json::read_record<XboxResp>(
      n, Road::Text, "struct XboxResp", XboxResp{},
      {json::field("Token", &XboxResp::token, true),
       json::Field<XboxResp>{
           "DisplayClaims", true,
           [&](const Node& d, Road r, XboxResp& out) -> std::expected<void, json::ReadError> {
             auto display = read_display(d, r);
             if (!display) return std::unexpected(display.error());
             out.xui = std::move(display->xui);
             return {};
           }}});
}

// A claim of the first claim object, or "".
std::string first_claim(const XboxResp& resp, const std::string& name) {
  // Taking front() of an empty vector is undefined, so this test has to come first. A caller can't
  // tell a missing claim from an empty one.
  if (resp.xui.empty()) return {};
  auto it = resp.xui.front().find(name);
  return it == resp.xui.front().end() ? std::string{} : it->second;
}

// The request bodies, in the services' key order.
struct UserAuthProperties {
  std::string auth_method = "RPS";
  std::string rps_ticket;
  std::string site_name{kSiteName};
};
struct XstsProperties {
  std::string sandbox_id = "RETAIL";
  std::vector<std::string> user_tokens;
};
// The envelope that the first two requests share; they differ in the properties and the relying
// party. A new kind of properties needs its own write_node, as the two above have.
template <class P>
struct TokenRequest {
  P properties;
  std::string relying_party;
  std::string token_type = "JWT";
};
struct LoginRequest {
  std::string identity_token;
};

void write_node(json::Writer& w, const UserAuthProperties& p) {
  static const std::vector<json::Field<UserAuthProperties>> fields{
      json::field("AuthMethod", &UserAuthProperties::auth_method),
      json::field("RpsTicket", &UserAuthProperties::rps_ticket),
      json::field("SiteName", &UserAuthProperties::site_name),
  };
  json::write_record(w, p, fields);
}

void write_node(json::Writer& w, const XstsProperties& p) {
  static const std::vector<json::Field<XstsProperties>> fields{
      json::field("SandboxId", &XstsProperties::sandbox_id),
      json::field("UserTokens", &XstsProperties::user_tokens),
  };
  json::write_record(w, p, fields);
}

template <class P>
std::string token_request_text(TokenRequest<P> request) {
  // Each P gets its own static table, since every instance of a function template has its own
  // statics.
  static const std::vector<json::Field<TokenRequest<P>>> fields{
      json::field("Properties", &TokenRequest<P>::properties),
      json::field("RelyingParty", &TokenRequest<P>::relying_party),
      json::field("TokenType", &TokenRequest<P>::token_type),
  };
  json::Writer w;
  json::write_record(w, request, fields);
  return w.take();
}

std::string user_auth_body(std::string_view msa_access_token) {
  UserAuthProperties p;
  // The ticket is the token behind a "d=" prefix: "abc" is sent as "d=abc".
  p.rps_ticket = fmt::format("d={}", msa_access_token);
  // The token type is left out of the braces and so keeps its default, "JWT".
  return token_request_text(TokenRequest<UserAuthProperties>{p, std::string(kXboxRelyingParty)});
}

std::string xsts_body(std::string_view user_token) {
  XstsProperties p;
  p.user_tokens.emplace_back(user_token);
  return token_request_text(TokenRequest<XstsProperties>{p, std::string(kGameRelyingParty)});
}

// User hash "123" and XSTS token "abc" give the identity token "XBL3.0 x=123;abc". The hash comes
// from the first answer and the token from the second.
std::string login_body(std::string_view user_hash, std::string_view xsts_token) {
  static const std::vector<json::Field<LoginRequest>> fields{
      json::field("identityToken", &LoginRequest::identity_token),
  };
  json::Writer w;
  json::write_record(w, LoginRequest{fmt::format("XBL3.0 x={};{}", user_hash, xsts_token)}, fields);
  return w.take();
}

// A body that isn't a JSON object, or a code that isn't an unsigned number, gives 0, which
// xsts_error_message words as its general failure.
std::uint64_t xerr_code(std::string_view body) {
  auto doc = json::parse_document(body);
  if (!doc || doc->type != Node::Type::Object) return 0;
  const Node* code = json::last_member(*doc, "XErr");
  return code && code->type == Node::Type::UInt ? code->uint_value : 0;
}

// An Int is taken as it stands, so a negative one gives an expiry already past. A value of another
// kind, or one too large for the signed type, counts as not stated and gives 86400 seconds.
std::int64_t lifetime_secs(const Node& login) {
  const Node* n = json::last_member(login, "expires_in");
  if (!n) return kDefaultLifetimeSecs;
  if (n->type == Node::Type::Int) return n->int_value;
  // Compared as unsigned before the cast, which therefore can't turn a huge lifetime into a
  // negative one.
  if (n->type == Node::Type::UInt &&
      n->uint_value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return static_cast<std::int64_t>(n->uint_value);
  return kDefaultLifetimeSecs;
}

// Leaves the status alone, because each step words its refusals differently.
Result<HttpResponse> post_json(const HttpClient& client, std::string url, std::string body) {
  return client.send(HttpRequest::post(std::move(url)).json_text(std::move(body)));
}

}  // namespace

// Looks at the body only, so the caller has to deal with a failed status first. An answer lacking
// either token is meant to be refused as a whole, not half filled in.
Result<MsaTokens> parse_msa_tokens(const HttpResponse& response) {
  auto doc = json::parse_document(response.body);
  if (!doc) return fail(body_decode_error(doc.error().text()));
  auto tokens =
      json::read_record<MsaTokens>(*doc, Road::Text, "struct MsaTokens", MsaTokens{},
                                   {json::field("access_token", &MsaTokens::access_token, true),
                                    json::field("refresh_token", &MsaTokens::refresh_token, true)});
  if (!tokens) return fail(body_decode_error(tokens.error().text()));
  return std::move(*tokens);
}

Result<XboxResp> parse_xbox_resp(const HttpResponse& response) {
  auto doc = json::parse_document(response.body);
  if (!doc) return fail(body_decode_error(doc.error().text()));
  auto resp = read_xbox_resp(*doc);
  if (!resp) return fail(body_decode_error(resp.error().text()));
  return std::move(*resp);
}

Result<McLogin> parse_mc_login(std::string_view body) {
  auto doc = json::parse_document(body);
  if (!doc) return fail(body_decode_error(doc.error().text()));
  // JSON that isn't an object ends in the same "no token" error as an object without one; looking
  // up a member only makes sense on an object.
  const Node* token =
      doc->type == Node::Type::Object ? json::last_member(*doc, "access_token") : nullptr;
  if (!token || token->type != Node::Type::String)
    return fail(Error::msg("Minecraft sign-in returned no token"));
  return McLogin{token->text, lifetime_secs(*doc)};
}

std::uint64_t xsts_error_code(std::string_view body) {
  return xerr_code(body);
}

std::string xsts_error_message(std::uint64_t xerr) {
  switch (xerr) {
    case 0x8015DC03:
      return "This account was banned from Xbox services.";
    case 0x8015DC05:
      return "This account needs an adult's permission to play online. An adult can grant it at "
             "account.microsoft.com/family.";
    case 0x8015DC09:
      return "This Microsoft account doesn't have an Xbox profile yet. Sign in once at "
             "minecraft.net to create one, then try again.";
    case 0x8015DC0B:
      return "Xbox Live isn't available in your country or region.";
    case 0x8015DC0C:
    case 0x8015DC0D:
      return "This account needs age verification on xbox.com before it can sign in.";
    case 0x8015DC0E:
      return "This is a child account. An adult must add it to a Microsoft family before it can "
             "play.";
    default:
      // Codes not listed are shown in decimal: 0x8015DC04 appears as 2148916228.
      return fmt::format("Xbox sign-in failed (error {}).", xerr);
  }
}

Result<XboxLogin> sign_in_with_xbox(const HttpClient& client, const Endpoints& endpoints,
                                    std::string_view msa_access_token) {
  const std::string user_url = endpoints.xbox_user_auth.url("/user/authenticate");
  auto user = TRY(post_json(client, user_url, user_auth_body(msa_access_token)));
  if (failed_status(user.status))
    return fail(Error::msg(
        fmt::format("Xbox Live sign-in failed: {}", status_error_text(user.status, user_url))));
  auto user_resp = TRY(parse_xbox_resp(user));
  // Kept until the third request, which needs it. It is "" when the answer carries no such claim,
  // and the chain goes on all the same.
  const std::string user_hash = first_claim(user_resp, "uhs");

  const std::string xsts_url = endpoints.xsts.url("/xsts/authorize");
  auto xsts = TRY(post_json(client, xsts_url, xsts_body(user_resp.token)));
  // Has to come before the general check, which also covers 401 and would lose the reason given in
  // the body.
  if (xsts.status == 401) return fail(Error::msg(xsts_error_message(xsts_error_code(xsts.body))));
  if (failed_status(xsts.status))
    return fail(Error::msg(
        fmt::format("Xbox sign-in failed: {}", status_error_text(xsts.status, xsts_url))));
  auto xsts_resp = TRY(parse_xbox_resp(xsts));

  const std::string login_url = endpoints.minecraft_services.url("/authentication/login_with_xbox");
  auto login = TRY(post_json(client, login_url, login_body(user_hash, xsts_resp.token)));
  // Tested ahead of the general check for the same reason: 403 lies in its range but has a message
  // of its own.
  if (login.status == 403)
    return fail(Error::msg(
        "Minecraft rejected this sign-in: the app hasn't been approved by Mojang for Minecraft "
        "sign-in yet. Please try again later."));
  if (failed_status(login.status))
    return fail(Error::msg(
        fmt::format("Minecraft sign-in failed: {}", status_error_text(login.status, login_url))));
  auto game = TRY(parse_mc_login(login.body));
  // Read after the answer has arrived, so the lifetime counts from here: 86400 seconds end
  // 86,400,000 ms after `now`.
  const std::int64_t now = unix_time_ms();
  // The xuid comes from the XSTS answer, not the first one, and is left empty when that has no xid
  // claim.
  return XboxLogin{std::move(game.access_token), add_seconds_ms(now, game.lifetime_secs),
                   first_claim(xsts_resp, "xid")};
}

}  // namespace quarn
