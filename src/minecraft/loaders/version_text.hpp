#pragma once
// How loader version texts are taken apart: pieces between separators, and
// the numbers those pieces may hold.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quarn {

// The pieces between any of `separators`; empty pieces count, so "" gives one
// empty piece and "1..2" three.
std::vector<std::string_view> split_pieces(std::string_view text, std::string_view separators);

// A piece that is an optional single "+" and then only ASCII digits, as long
// as its value fits 64 bits; nullopt for anything else ("", "+", "-1", "x").
std::optional<std::uint64_t> piece_number(std::string_view piece);

// The same, limited to 32 bits.
std::optional<std::uint32_t> piece_number32(std::string_view piece);

}  // namespace quarn
