/*
 * Translates between NeoForge versions and game versions in both directions, the major number
 * deciding which numbering applies.
 */
#include "minecraft/loaders/neoforge_game_version.hpp"

#include <fmt/format.h>

#include "minecraft/loaders/version_text.hpp"

namespace quarn {

std::optional<std::string> neoforge_game_version(std::string_view neoforge_version) {
  // A dash separates too, so "20.2-beta" still reads as 20 and 2.
  auto parts = split_pieces(neoforge_version, ".-");
  if (parts.size() < 2) return std::nullopt;
  auto major = piece_number32(parts[0]);
  auto minor = piece_number32(parts[1]);
  if (!major || !minor || *major < 20) return std::nullopt;
  if (*major <= 24) {
    // "21.0.5" gives "1.21", as the game leaves out a zero third number.
    if (*minor == 0) return fmt::format("1.{}", *major);
    return fmt::format("1.{}.{}", *major, *minor);
  }
  if (parts.size() < 3) return std::nullopt;
  auto patch = piece_number32(parts[2]);
  if (!patch) return std::nullopt;
  if (*patch == 0) return fmt::format("{}.{}", *major, *minor);
  return fmt::format("{}.{}.{}", *major, *minor, *patch);
}

std::optional<std::string> neoforge_version_prefix(std::string_view game_version) {
  auto pieces = split_pieces(game_version, ".");
  if (pieces.size() < 2) return std::nullopt;
  // A missing third number counts as 0, which NeoForge writes out: "1.21" gives "21.0.".
  std::string_view third = pieces.size() > 2 ? pieces[2] : "0";
  if (pieces[0] == "1") return fmt::format("{}.{}.", pieces[1], third);
  auto major = piece_number32(pieces[0]);
  // Below 25 only the "1." form is accepted, so "21.1" gives nothing.
  if (!major || *major < 25) return std::nullopt;
  return fmt::format("{}.{}.{}.", pieces[0], pieces[1], third);
}

}  // namespace quarn
