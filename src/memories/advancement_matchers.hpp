#pragma once
// The matchers for advancement announcements in chat, built once per launch
// from the game's language files: the three chat formats cut into literal
// patterns, and every advancement's displayed title and description.

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "memories/language_file.hpp"
#include "minecraft/launch/memory_seam.hpp"

namespace quarn {

// A format cut at its two placeholders; none when it has another number of
// them or a '%' that is neither "%%", "%s" nor "%N$s".
std::optional<ChatPattern> cut_chat_format(std::string_view format, AdvancementFrame frame);

// Appends the map's patterns (task, goal, challenge) and adds its titles and
// descriptions where the set has none for that key yet.
void build_advancement_patterns(AdvancementMatchers& set, const LanguageMap& map);

// The three built-in English formats: three patterns, empty maps.
AdvancementMatchers advancement_chat_formats();

// The game language's matchers, then the English ones, into `slot` if it is
// still empty. Never fails: whatever can't be read falls back to English,
// and English to the built-in formats.
void load_advancement_matchers(const std::filesystem::path& assets,
                               std::shared_ptr<const GameSession> session,
                               std::shared_ptr<MatcherSlot> slot);

}  // namespace quarn
