/*
 * Splits the text a player typed into a host and an optional port, judging only its form. After
 * trimming, a leading bracket selects the IPv6 path and anything else the plain one; both hand the
 * text after the colon to one port parser. The first failure ends the parse.
 */
#include "servers/address.hpp"

#include "util/text.hpp"

namespace quarn {

namespace {

constexpr const char* kEmptyText = "Enter a server address, like play.example.com";
constexpr const char* kBadBracketText = "That address isn't valid.";
constexpr const char* kBadPortText = "The port must be a number from 1 to 65535.";
constexpr const char* kBadHostText =
    "That address isn't valid. Use something like play.example.com or play.example.com:25565.";

constexpr std::size_t kMaxHostLength = 253;

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_host_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_ascii_digit(c) || c == '-' ||
         c == '.' || c == '_';
}

// One optional "+", then digits; leading zeros are fine, the value is not.
Result<std::uint16_t> parse_port(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return fail(Error::msg(kBadPortText));
  std::uint32_t value = 0;
  for (char c : text) {
    if (!is_ascii_digit(c)) return fail(Error::msg(kBadPortText));
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Checked after each digit, so value is at most 65535 before the next multiplication, and
    // 65535 * 10 + 9 = 655359 cannot overflow.
    if (value > 65535) return fail(Error::msg(kBadPortText));
  }
  // Tested after the loop so that "0" and "000" are both refused, while "+025565" passes as 25565.
  if (value == 0) return fail(Error::msg(kBadPortText));
  return static_cast<std::uint16_t>(value);
}

// An IPv6 literal: what stands between the brackets is taken as it is.
Result<ServerAddress> parse_bracketed(std::string_view text) {
  const auto close = text.find(']', 1);
  if (close == std::string_view::npos) return fail(Error::msg(kBadBracketText));
  ServerAddress address{std::string(text.substr(1, close - 1)), std::nullopt};
  // For "[::1]:25565" the bracket closes at index 4, the host is "::1" and the rest is ":25565".
  std::string_view rest = text.substr(close + 1);
  if (rest.empty()) return address;
  if (rest.front() != ':') return fail(Error::msg(kBadBracketText));
  address.port = TRY(parse_port(rest.substr(1)));
  return address;
}

Result<ServerAddress> parse_plain(std::string_view text) {
  std::string_view host = text;
  std::optional<std::uint16_t> port;
  // The last colon splits, so an IPv6 address without brackets fails: "::1" gives port 1 and host
  // ":", which the character check refuses.
  if (const auto colon = text.rfind(':'); colon != std::string_view::npos) {
    host = text.substr(0, colon);
    port = TRY(parse_port(text.substr(colon + 1)));
  }
  if (host.empty() || host.size() > kMaxHostLength) return fail(Error::msg(kBadHostText));
  for (char c : host)
    if (!is_host_char(c)) return fail(Error::msg(kBadHostText));
  return ServerAddress{std::string(host), port};
}

}  // namespace

Result<ServerAddress> parse_server_address(std::string_view text) {
  const std::string_view trimmed = trim_unicode_ws(text);
  if (trimmed.empty()) return fail(Error::msg(kEmptyText));
  if (trimmed.front() == '[') return parse_bracketed(trimmed);
  return parse_plain(trimmed);
}

}  // namespace quarn
