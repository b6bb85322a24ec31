#pragma once
// Turns a Microsoft access token into a game access token: Xbox Live user
// authentication, XSTS for the game services, then the game services' login.
// Keeps no state; sends nothing but the three requests.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace quarn {

class HttpClient;
struct Endpoints;
struct HttpResponse;

// A successful answer of the Microsoft token endpoint.
struct MsaTokens {
  std::string access_token;
  std::string refresh_token;
};

struct XboxResp {
  std::string token;
  std::vector<std::map<std::string, std::string>> xui;  // DisplayClaims.xui
};

struct XboxLogin {
  std::string mc_token;
  std::int64_t mc_expires_at = 0;  // ms since the Unix epoch
  std::string xuid;                // may be empty
};

Result<MsaTokens> parse_msa_tokens(const HttpResponse& response);
Result<XboxResp> parse_xbox_resp(const HttpResponse& response);

// The game services' login answer: its token, and its lifetime in seconds
// (a day when it states none). Http when the body is no JSON; Msg
// "Minecraft sign-in returned no token".
struct McLogin {
  std::string access_token;
  std::int64_t lifetime_secs = 0;
};
Result<McLogin> parse_mc_login(std::string_view body);

// The refusal code in an XSTS 401 body; 0 when it names none.
std::uint64_t xsts_error_code(std::string_view body);

// The player's message for an XSTS refusal code.
std::string xsts_error_message(std::uint64_t xerr);

Result<XboxLogin> sign_in_with_xbox(const HttpClient& client, const Endpoints& endpoints,
                                    std::string_view msa_access_token);

}  // namespace quarn
