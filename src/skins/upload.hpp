#pragma once
// Wearing a skin of the library: its image and arm model uploaded to the game
// services.

#include <string_view>

#include "skins/profile_view.hpp"
#include "util/error.hpp"

namespace quarn {

struct Accounts;

// The library entry with this id, checked before any account or network
// work: Msg "Skin not found" when no entry has it (or its id names no
// file), Io when its image can't be read, the check_skin_png message when
// it breaks the PNG rules. Then require_account's errors unchanged; Http
// when the upload can't be sent or a 2xx answer is not a profile; Msg
// "Mojang is rate-limiting skin changes. Wait a minute and try again." for
// 429, "Mojang rejected the skin ({status_text})." for any other failed
// status. The view of the profile the answer holds. Stores nothing but what
// the sign-in refresh and the texture cache store. Blocks on the network.
Result<ProfileView> apply_library_skin(const Accounts& accounts, std::string_view id);

}  // namespace quarn
