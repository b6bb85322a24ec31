/*
 * Turns a typed name and address into trimmed fields or the first error found, and compares two
 * addresses as plain text.
 */
#include "servers/server_fields.hpp"

#include "servers/address.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

constexpr std::size_t kMaxNameChars = 48;

// Counts code points, not bytes: an "é" stored as two bytes adds one.
std::size_t count_chars(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); i += utf8_step(text, i).length) ++n;
  return n;
}

}  // namespace

Result<ServerFields> validate_server_fields(std::string_view name, std::string_view address) {
  const std::string_view trimmed_name = trim_unicode_ws(name);
  if (trimmed_name.empty()) return fail(Error::msg("Give the server a name."));
  if (count_chars(trimmed_name) > kMaxNameChars)
    return fail(Error::msg("Keep the name under 48 characters."));
  // Only success matters here; the parsed form is dropped and the typed text is kept.
  TRY(parse_server_address(address));
  return ServerFields{std::string(trimmed_name), std::string(trim_unicode_ws(address))};
}

bool same_server_address(std::string_view a, std::string_view b) {
  return ascii_iequals(a, b);
}

}  // namespace quarn
