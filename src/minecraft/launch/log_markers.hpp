#pragma once
// The markers the pump looks for in game output. A marker counts only when no
// "[CHAT] " stands before it in the line, so other players' chat cannot pose
// as the companion mod or the game itself.

#include <optional>
#include <string_view>

#include "presence/presence_session.hpp"

namespace quarn {

// What the game puts before a chat message in its output.
inline constexpr std::string_view kChatMarker = "[CHAT] ";

// Where the marker starts, or npos when it is absent or follows "[CHAT] ".
std::size_t find_marker(std::string_view text, std::string_view marker);
bool has_marker(std::string_view text, std::string_view marker);

std::optional<PresencePlace> parse_presence_line(std::string_view text);

}  // namespace quarn
