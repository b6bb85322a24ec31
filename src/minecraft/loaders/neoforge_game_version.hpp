#pragma once
// NeoForge numbers its versions after the game version they target:
// 20.4.x is for 1.20.4, 21.0.x for 1.21, and from 25 on the first three
// numbers are the game version itself (26.1.0.x for 26.1).

#include <optional>
#include <string>
#include <string_view>

namespace quarn {

// The game version a NeoForge version targets ("21.1.77" → "1.21.1",
// "26.1.1.3" → "26.1.1"), or nullopt for a text that names none. Pure.
std::optional<std::string> neoforge_game_version(std::string_view neoforge_version);

// What the NeoForge versions for a game version begin with ("1.20.4" →
// "20.4.", "1.21" → "21.0.", "26.1" → "26.1.0."), or nullopt when NeoForge
// numbers none for it. Pure.
std::optional<std::string> neoforge_version_prefix(std::string_view game_version);

}  // namespace quarn
