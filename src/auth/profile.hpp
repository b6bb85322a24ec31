#pragma once
// The player's game profile, as the game services give it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

class HttpClient;
struct Endpoints;
struct HttpResponse;

struct McSkin {
  std::string id;
  std::string state;  // "ACTIVE" marks the skin in use
  std::string url;
  std::optional<std::string> variant;
};

struct McCape {
  std::string id;     // what the cape change sends back
  std::string state;  // "ACTIVE" marks the cape being worn
  std::string url;
  std::optional<std::string> alias;  // the display name
};

struct McProfile {
  std::string id;  // used unchanged as the account's uuid
  std::string name;
  std::vector<McSkin> skins;  // in the services' order
  std::vector<McCape> capes;
};

json::ReadResult<McSkin> read_node(const json::Node& n, json::Road road,
                                   std::type_identity<McSkin>);
json::ReadResult<McCape> read_node(const json::Node& n, json::Road road,
                                   std::type_identity<McCape>);

// The body of a successful profile answer; an unreadable one is Http.
Result<McProfile> parse_mc_profile(const HttpResponse& response);

// GET {game services}/minecraft/profile with the token as bearer. None when
// the player has no game profile (404).
Result<std::optional<McProfile>> fetch_mc_profile(const HttpClient& client,
                                                  const Endpoints& endpoints,
                                                  std::string_view mc_token);

// The first skin whose state is exactly "ACTIVE".
const McSkin* active_skin(const McProfile& profile);

}  // namespace quarn
