/*
 * Reads the player's whereabouts from single lines of game output by searching for fixed phrases.
 * A phrase that comes after the chat marker is ignored, so words typed in chat do not change the
 * presence. parse_presence_line tries the companion mod's own lines first, then the game's
 * messages, and gives nothing when the line says nothing about the place.
 */
#include "minecraft/launch/log_markers.hpp"

#include <string>

#include "util/text.hpp"

namespace quarn {

namespace {

bool chat_before(std::string_view text, std::size_t at) {
  auto chat = text.find(kChatMarker);
  return chat != std::string_view::npos && chat < at;
}

// The range is tested after each digit, so v cannot overflow however long the input is: "70000"
// fails at its fifth digit.
std::optional<std::uint32_t> read_port(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
    if (v > 65535) return std::nullopt;
  }
  return v;
}

}  // namespace

// Checking the first match is enough: if the chat marker stands before it, it stands before all
// later ones too.
std::size_t find_marker(std::string_view text, std::string_view marker) {
  auto at = text.find(marker);
  if (at == std::string_view::npos || chat_before(text, at)) return std::string_view::npos;
  return at;
}

bool has_marker(std::string_view text, std::string_view marker) {
  return find_marker(text, marker) != std::string_view::npos;
}

std::optional<PresencePlace> parse_presence_line(std::string_view text) {
  std::string_view t = trim_unicode_ws(text);
  constexpr std::string_view kPresence = "Quarn presence: ";
  constexpr std::string_view kConnecting = "Connecting to ";
  if (auto at = find_marker(t, kPresence); at != std::string_view::npos) {
    std::string_view r = t.substr(at + kPresence.size());
    auto space = r.find(' ');
    // "server myhost" names the host. A bare "server", or a word not known here, still means a
    // server, but one without a name.
    if (space != std::string_view::npos) {
      if (r.substr(0, space) == "server")
        return PresencePlace::server(std::string(trim_unicode_ws(r.substr(space + 1))));
      return PresencePlace::server("");
    }
    if (r == "menu") return PresencePlace::menu();
    if (r == "world") return PresencePlace::singleplayer();
    return PresencePlace::server("");
  }
  if (auto at = find_marker(t, kConnecting); at != std::string_view::npos) {
    std::string_view r = t.substr(at + kConnecting.size());
    // Splits at the last comma, as the port comes last. "Connecting to myhost, 25566" gives
    // "myhost:25566".
    auto sep = r.rfind(", ");
    if (sep == std::string_view::npos) return std::nullopt;
    std::string_view host = r.substr(0, sep);
    auto port = read_port(trim_unicode_ws(r.substr(sep + 2)));
    if (!port) return std::nullopt;
    // A host holds no spaces, which rules out ordinary sentences that happen to fit the pattern.
    if (host.empty() || host.find(' ') != std::string_view::npos) return std::nullopt;
    // Minecraft's default port is left out of the name.
    if (*port == 25565) return PresencePlace::server(std::string(host));
    return PresencePlace::server(std::string(host) + ":" + std::to_string(*port));
  }
  if (has_marker(t, "Starting integrated minecraft server")) return PresencePlace::singleplayer();
  constexpr std::string_view kStopping = "Stopping server";
  // Has to end the line, so a longer message that merely contains the phrase does not count as a
  // return to the menu.
  if (t.ends_with(kStopping) && !chat_before(t, t.size() - kStopping.size()))
    return PresencePlace::menu();
  return std::nullopt;
}

}  // namespace quarn
