#pragma once
// The program's side of Quarn's cosmetics service: the status the skins page
// shows, the cape change and the deletion of the player's data there. The
// player's identity travels in each changing request's body as a signed
// proof; no request carries an Authorization header. Every call blocks on
// its requests: call from a worker thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "cosmetics/cosmetics_records.hpp"
#include "util/error.hpp"

namespace quarn {

struct CosmeticsSessionSlot;
struct Services;

// The base64 text of an uploaded cape, in bytes (the picture it encodes is
// about 1.5 MB).
inline constexpr std::size_t kCapeImageMaxChars = 2'100'000;
inline constexpr std::uint32_t kDefaultCapeDelay = 100;

// The signed-in player, as require_account gives it.
struct CosmeticsPlayer {
  std::string uuid;  // as the account stores it, with or without dashes
  std::string name;
  std::string access_token;  // only for the player certificates behind a proof
};

// A preset wins over an image; neither is the removal.
struct CapeChoice {
  std::optional<std::string> preset;
  std::optional<std::string> image;
  std::optional<std::uint32_t> frames;
  std::optional<std::uint32_t> delay;
};

// Presets, stats and (when `account_uuid` is given) the player's current
// cape, asked for all at once; costs the slowest of them. Only the presets
// can fail the status:
// - not sent: Http; a status outside 200 to 299: cape_server_error;
// - a body that isn't JSON: Http; one without a list of presets: Json.
// A cape or stats answer that can't be had gives null there.
Result<CosmeticsStatus> fetch_cosmetics_status(const Services& services,
                                               const std::optional<std::string>& account_uuid);

// The cape the service shows once it took the choice, or none. Errors:
// - an image over kCapeImageMaxChars: Msg "That cape is too big. Keep it
//   under 1.5 MB.", before the proof;
// - the proof's errors (build_proof); nothing is sent then;
// - not sent: Http; a refusal: cape_server_error; a 2xx body that isn't
//   JSON: Http.
Result<std::optional<QuarnCape>> change_quarn_cape(const Services& services,
                                                   const CosmeticsPlayer& player,
                                                   const CapeChoice& choice);

// Asks the service to forget the player; on success the cosmetics session
// slot is emptied, whoever it held. Errors as change_quarn_cape's.
Status delete_quarn_player(const Services& services, CosmeticsSessionSlot& session,
                           const CosmeticsPlayer& player);

}  // namespace quarn
