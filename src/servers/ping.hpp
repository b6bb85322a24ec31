#pragma once
// The server list ping: a Minecraft: Java Edition server's status, asked for
// over the game's own protocol.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/srv_lookup.hpp"
#include "servers/ping_status.hpp"
#include "util/error.hpp"

namespace quarn {

// How long each step of a ping may take.
struct PingLimits {
  std::chrono::milliseconds srv{1500};       // the SRV lookup, then it is skipped
  std::chrono::milliseconds connect{5000};   // name resolution and connection attempts
  std::chrono::milliseconds exchange{7000};  // from the request to the pong
  std::chrono::milliseconds pong{2000};      // the pong, inside the exchange
};

// What an in-process test may change. The shipped program always pings with
// the defaults; no command or setting reaches these.
struct PingOptions {
  PingLimits limits;
  // null: the resolver of the system's DNS settings.
  std::shared_ptr<const SrvResolver> resolver;
  std::uint16_t default_port = 25565;
  // A bound over the whole ping, on top of the step limits.
  std::optional<std::chrono::milliseconds> overall;
};

// Parses the address, finds the server (an SRV record for a host name
// without a port), connects, and reads the status and the latency.
// Msg errors, addressed to the player: the address texts of
// parse_server_address; "The server didn't answer in time.", "The server
// refused the connection.", "Couldn't reach the server. Check the
// address.", "The server sent an unexpected response.", "The server sent an
// oversized response.", "The server sent an invalid response.", "The server
// sent an unreadable status.". Any other failure of the exchange is an Io
// error ("early eof" for a status cut short). A failed SRV lookup or pong is
// never reported. Blocks the calling thread (a worker of the runtime) for
// up to about 13.5 s; any number may run at once.
Result<ServerStatus> server_list_ping(std::string_view address,
                                      const PingOptions& options = PingOptions{});

// Players online of the status, for the presence of a running game;
// `deadline` bounds the whole ping.
Result<std::int64_t> ping_players_online(std::string_view address,
                                         std::chrono::milliseconds deadline);

}  // namespace quarn
