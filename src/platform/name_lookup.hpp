#pragma once
// Turning a host text into IP addresses: a literal read as it stands, a name
// through the system's resolver under a deadline of the caller's.

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

namespace quarn {

struct IpAddress {
  enum class Family { V4, V6 };
  Family family = Family::V4;
  std::array<std::uint8_t, 16> bytes{};  // network order; V4 uses the first 4
  bool operator==(const IpAddress&) const = default;
};

// An IPv4 or IPv6 address literal (no brackets, no zone); nullopt for
// anything else. Resolves nothing.
std::optional<IpAddress> parse_ip_literal(std::string_view text);

enum class LookupFailure { TimedOut, NoAddress };

// The TCP addresses of `name` in the order the system's resolver gives them.
// The system call has no timeout of its own, so it runs on a detached thread
// of its own and the caller waits only until `deadline`; a lookup left behind
// finishes there and is dropped. Blocks the calling thread until then.
// `name` is handed to the system as a C string: the caller keeps NUL bytes
// out of it. An empty name resolves to nothing.
[[nodiscard]] std::expected<std::vector<IpAddress>, LookupFailure> resolve_host(
    std::string_view name, std::chrono::steady_clock::time_point deadline);

}  // namespace quarn
