#pragma once
// Skins found online, to look at before keeping them: the current skin of
// any player by name, and a skin image behind a link. Neither needs an
// account or sends one's token. Both block on the network: call them from a
// worker, never from the main thread.

#include <string>
#include <string_view>

#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

struct Core;
struct Endpoint;
class HttpClient;

struct FoundSkin {
  std::string name;
  std::string source;    // "player" or "link"
  std::string data_url;  // a PNG data URL
  std::string model;     // "slim" or "classic"
};
void write_node(json::Writer& w, const FoundSkin& v);
std::string ts_node(json::TsSink& ts, std::type_identity<FoundSkin>);

// The name lookup of the game services, then the player's profile on the
// session server, then the skin image through the texture cache. Msg
// "Player names are 1 to 16 letters, numbers or underscores." (no request
// made), "No Minecraft player is called {}.", "Too many lookups in a row.
// Wait a few seconds and try again.", "Mojang's player lookup isn't
// answering right now ({status})."; "Couldn't read {}'s profile: {}", "{}
// uses one of Minecraft's default skins.", "Couldn't download that skin.
// Try again in a moment."; Http when a request can't be sent or an answer
// can't be read.
Result<FoundSkin> find_player_skin(const Core& core, std::string_view typed_name);

// An https link, or a plain http one to the game's texture host (fetched
// over https); redirects may only lead to https. At most 1 MiB is read.
// Msg "That isn't a valid link.", "Only secure (https) links are
// supported.", "Couldn't download that link: {}", "That file is too big to
// be a Minecraft skin.", "That link isn't a PNG image. On skin sites, copy
// the link of the Download button.", or check_skin_png's size message; Http
// when the request can't be sent or the body can't be read.
Result<FoundSkin> fetch_skin_link(const HttpClient& client, const Endpoint& texture_host,
                                  std::string_view typed_link);

}  // namespace quarn
