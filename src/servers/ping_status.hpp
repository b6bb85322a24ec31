#pragma once
// A server's answer to a status ping, as read from its status text and sent
// to the web UI.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

struct ServerStatus {
  std::uint32_t latency_ms = 0;
  std::string version;  // "" when missing or not a text
  std::int64_t protocol = -1;
  std::int64_t players_online = 0;  // negative counts pass through
  std::int64_t players_max = 0;
  // The description as received, as JSON text: compact, members in the
  // server's order, numbers as the server spelt them; "null" when missing.
  std::string motd = "null";
  // A PNG data URL without its line feeds; nullopt for anything else.
  std::optional<std::string> favicon;
};

// The status text of a server, read value by value: only the description is
// kept whole, and it may hold at most kMaxDescriptionValues values. Text that
// isn't JSON (or valid UTF-8), or a description past that: Msg "The server
// sent an unreadable status."; a root that isn't an object gives every
// default. The latency is left 0.
// One value for every 16 bytes of the largest status text.
inline constexpr std::size_t kMaxDescriptionValues = 2'000'000 / 16;
Result<ServerStatus> read_server_status(std::string_view text);

// Whole milliseconds, 4294967295 at most.
std::uint32_t latency_ms(std::chrono::steady_clock::duration elapsed);

// The keys latencyMs, version, protocol, playersOnline, playersMax, motd,
// favicon. Written by hand because motd is written back as it was received,
// members in the server's order and numbers as the server spelt them.
void write_server_status(json::Writer& w, const ServerStatus& status);
void write_node(json::Writer& w, const ServerStatus& status);
std::string ts_node(json::TsSink& ts, std::type_identity<ServerStatus>);

}  // namespace quarn
