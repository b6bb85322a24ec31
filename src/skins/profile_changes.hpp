#pragma once
// Changes to the player's profile besides the skin upload: the cape being
// worn, and a copy of the skin being worn kept in the library.

#include <optional>
#include <string>

#include "skins/library.hpp"
#include "skins/profile_view.hpp"
#include "util/error.hpp"

namespace quarn {

struct Accounts;

// Puts on the cape with this id (sent as given), or takes the worn one off
// when there is none. require_account's errors unchanged; Http when the
// services can't be reached or a 2xx answer is not a profile; Msg "Mojang
// rejected the cape change ({status_text})." for a failed status. The view
// of the profile in the answer; the stored account is left alone. Blocks on
// the network.
Result<ProfileView> set_active_cape(const Accounts& accounts,
                                    const std::optional<std::string>& cape_id);

// Adds the active skin of the player's profile to the library under
// "{stored account name}'s skin", downloaded afresh (the texture cache is
// neither read nor written). require_account's and fetch_mc_profile's
// errors unchanged; Msg "No Minecraft profile" for a 404, "This account has
// no skin set" without an active skin; http_get_bytes's and
// add_saved_skin's errors unchanged. Blocks on the network; takes the
// library's lock.
Result<SkinView> save_current_skin(const Accounts& accounts, SkinLibrary& library);

}  // namespace quarn
