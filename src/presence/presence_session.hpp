#pragma once
// Where the player of one running game is, as the rich presence shows it.

#include <cstdint>
#include <string>
#include <string_view>

namespace quarn {

struct PresencePlace {
  enum class Kind { Menu, Singleplayer, Server };
  Kind kind = Kind::Menu;
  std::string address;  // server places only; empty when unknown

  static PresencePlace menu() { return {}; }
  static PresencePlace singleplayer() { return {Kind::Singleplayer, {}}; }
  static PresencePlace server(std::string address) { return {Kind::Server, std::move(address)}; }
  bool operator==(const PresencePlace&) const = default;
};

struct PresenceSession {
  std::string instance_id;
  std::string label;
  PresencePlace place;
  std::int64_t start_time = 0;  // ms since the epoch
};

// "Minecraft 1.21.1" or "Minecraft 1.21.1 with Fabric".
std::string presence_label(std::string_view game_version, std::string_view loader);

}  // namespace quarn
