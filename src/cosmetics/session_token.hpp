#pragma once
// The token a Fabric game's companion mod shows the cosmetics service. One
// slot per process: the launch fills it, deleting the player's data there
// empties it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "net/services.hpp"
#include "util/guarded.hpp"

namespace quarn {

struct ProofSeam;

struct CosmeticsSession {
  std::string uuid;
  std::string token;
  std::int64_t expires_at_ms = 0;  // Unix epoch, UTC
};

struct CosmeticsSessionSlot {
  Guarded<std::optional<CosmeticsSession>> entry;
};

// What getting a token takes: the outside services, the slot the token is
// kept in, and the seam that signs the proof of identity.
struct CosmeticsAuth : Services {
  CosmeticsSessionSlot& session;
  const std::shared_ptr<const ProofSeam>& proof;
};

// A token reused while it has more than two hours left.
inline constexpr std::int64_t kCosmeticsTokenMarginMs = 7'200'000;

// The player's cosmetics token from the slot or a fresh one from the
// service; none when it cannot be had (every failure is dropped: the game
// starts without one).
std::optional<std::string> cosmetics_token(const CosmeticsAuth& auth, const std::string& uuid,
                                           const std::string& name, const std::string& access_token,
                                           const std::function<std::int64_t()>& now_ms);
std::optional<std::string> cosmetics_token(const CosmeticsAuth& auth, const std::string& uuid,
                                           const std::string& name,
                                           const std::string& access_token);

}  // namespace quarn
