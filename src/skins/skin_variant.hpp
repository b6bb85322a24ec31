#pragma once
// The arm model of a skin the game services report.

#include <string>

#include "auth/profile.hpp"

namespace quarn {

// "slim" when the skin is there and its variant is "slim" in any ASCII
// letter case, else "classic".
std::string skin_model_of(const McSkin* skin);

}  // namespace quarn
