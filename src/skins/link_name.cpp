/*
 * Cuts a link's path down to its last segment and tidies that into a display name, with a fixed
 * text as the fallback.
 */
#include "skins/link_name.hpp"

#include <algorithm>

namespace quarn {

namespace {

constexpr std::size_t kMaxNameBytes = 40;

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::string skin_name_from_link_path(std::string_view path) {
  std::string_view segment = path;
  if (auto slash = segment.rfind('/'); slash != std::string_view::npos)
    segment.remove_prefix(slash + 1);
  while (segment.ends_with(".png")) segment.remove_suffix(4);
  std::string name(segment);
  std::ranges::replace(name, '_', ' ');
  std::ranges::replace(name, '-', ' ');
  // Tested after the replacements: "ab-cd" is "ab cd" by now, and its space keeps it from counting
  // as hexadecimal.
  if (name.empty() || name.size() > kMaxNameBytes || std::ranges::all_of(name, is_hex_digit))
    return "Skin from link";
  return name;
}

}  // namespace quarn
