#pragma once
// The player's OptiFine cape, and OptiFine's cape editor opened already
// signed in through a join at the game vendor's session server. Both block on
// the network, may run on any worker thread and hold no lock across a
// request; nothing is cached.

#include <optional>
#include <string>
#include <string_view>

#include "optifine/cape_png.hpp"
#include "util/error.hpp"

namespace quarn {

struct Accounts;
struct Fetching;
struct Endpoint;

// 1 to 16 characters, each an ASCII letter, digit or "_".
bool is_optifine_name(std::string_view name);

// base/capeChange?u={profile id}&n={name}&s={server id}, the values as given.
std::string optifine_editor_url(const Endpoint& optifine, std::string_view profile_id,
                                std::string_view name, std::string_view server_id);

// The active account's cape as a PNG data URL; nothing when there is no
// account, its name can't be used, OptiFine has no cape for it (404) or the
// answer isn't an acceptable image. Fails with Http when no answer arrives or
// the body can't be read, and with Msg "Couldn't reach OptiFine's cape
// server: {}" for another status from 400 to 599.
Result<std::optional<std::string>> optifine_cape(const Fetching& core);

// Joins the session server with a fresh server id, then hands the editor page
// to the desktop's browser. Fails with require_account's errors; Msg "This
// account's name can't be used with OptiFine." before any request; Http when
// the join gets no answer; Msg "Mojang didn't confirm your session ({status}).
// Try signing in again." for a status outside 2xx; the opener's message.
Status open_optifine_cape_editor(const Accounts& accounts);

}  // namespace quarn
