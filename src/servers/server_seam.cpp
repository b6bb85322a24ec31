/*
 * Finds the name for an address by putting the wanted text and each listed address through the
 * same parser hook, then comparing host and port.
 */
#include "servers/server_seam.hpp"

#include "util/text.hpp"

namespace quarn {

namespace {

std::string_view without_trailing_dots(std::string_view h) {
  while (h.ends_with('.')) h.remove_suffix(1);
  return h;
}

bool same_host(std::string_view a, std::string_view b) {
  return ascii_iequals(without_trailing_dots(a), without_trailing_dots(b));
}

}  // namespace

std::optional<std::string> find_known_server(const ServerSeam& hooks,
                                             const std::filesystem::path& data_dir,
                                             std::string_view address) {
  if (!hooks.parse_server_address || !hooks.server_entries) return std::nullopt;
  auto wanted = hooks.parse_server_address(address);
  if (!wanted) return std::nullopt;
  for (const auto& entry : hooks.server_entries(data_dir)) {
    auto a = hooks.parse_server_address(entry.address);
    // A listed address that doesn't parse is passed over, so it can't keep a later row from
    // matching.
    if (!a) continue;
    // The first match in list order gives the name.
    if (same_host(a->host, wanted->host) && a->port.value_or(25565) == wanted->port.value_or(25565))
      return entry.name;
  }
  return std::nullopt;
}

}  // namespace quarn
