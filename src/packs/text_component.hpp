#pragma once
// The game's text components and formatting codes, flattened to the plain
// text the UI shows (a pack's description).

#include <string>
#include <string_view>

#include "util/json.hpp"

namespace quarn {

// A string: itself without formatting codes; an array: its elements' texts
// joined; an object: its "text" when that is a string, then the text of its
// "extra"; anything else: empty.
std::string text_component_plain(const json::Value& component);

// Drops every "§" with the character after it (a "§" that follows one is
// dropped with it and starts no code; one at the end is dropped alone).
std::string strip_formatting_codes(std::string_view text);

}  // namespace quarn
