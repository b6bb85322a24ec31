#pragma once
// A server address as a player types it: a host name or IP address,
// optionally with a port. Parsing resolves nothing and adds no port.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace quarn {

struct ServerAddress {
  std::string host;  // without the brackets of "[v6]:port"
  std::optional<std::uint16_t> port;
  bool operator==(const ServerAddress&) const = default;
};

// Msg errors addressed to the player for an empty text, a bad host, a bad
// port and an unclosed bracket.
Result<ServerAddress> parse_server_address(std::string_view text);

}  // namespace quarn
