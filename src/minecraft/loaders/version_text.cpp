/*
 * Splits version texts and reads the pieces as numbers, giving nullopt for what doesn't fit. The
 * pieces are views into the caller's text, which must outlive them.
 */
#include "minecraft/loaders/version_text.hpp"

#include <charconv>
#include <limits>

namespace quarn {

std::vector<std::string_view> split_pieces(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find_first_of(separators, start);
    if (end == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    // After a separator at the very end `start` equals the size, which `substr` still accepts:
    // "1." gives "1" and "".
    start = end + 1;
  }
}

std::optional<std::uint64_t> piece_number(std::string_view piece) {
  if (piece.starts_with('+')) piece.remove_prefix(1);
  // from_chars would take a second sign or stop early at a letter.
  if (piece.empty() || piece.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // The digits are already checked, so what fails here is a value beyond 64 bits.
  if (ec != std::errc{} || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> piece_number32(std::string_view piece) {
  auto value = piece_number(piece);
  // Compared before the cast, which would turn 4294967296 into 0.
  if (!value || *value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

}  // namespace quarn
