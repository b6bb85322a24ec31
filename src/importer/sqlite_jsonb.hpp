#pragma once
// SQLite's binary JSON (JSONB, SQLite 3.45 and later), as other programs'
// databases store their JSON columns; the SQLite this program links (3.40 on
// Debian 12) can't read it, so it is decoded here, from the format SQLite
// documents. Every element is a header and a payload: the header's first
// byte holds the type in its low four bits and the payload's size in its
// high four (0 to 11 the size itself; 12, 13, 14 and 15 a size in the next
// 1, 2, 4 or 8 bytes, big-endian). Types: 0 null, 1 true, 2 false, 3 and 4
// an integer, 5 and 6 a float (each as its text, the second of each pair in
// JSON5), 7 text as it is, 8 text with JSON escapes, 9 text with JSON5
// escapes, 10 raw text, 11 an array and 12 an object (their elements one
// after another, an object's labels and values alternating); 13 to 15 are
// reserved.

#include <cstddef>
#include <optional>
#include <string_view>

#include "util/json.hpp"

namespace quarn {

// What one decoded value may hold: no more values than this, nested no
// deeper than that. A blob is at most what SQLite hands over (1 MiB here),
// but one byte can be one value, and a value's node costs far more.
inline constexpr std::size_t kJsonbMaxValues = 65'536;
inline constexpr std::size_t kJsonbMaxDepth = 128;

// The one element that fills `bytes`, as a node like the JSON reader's
// (numbers as Int, UInt or Float with their text, object members in stored
// order); nothing when the bytes are not exactly one well-formed element
// within the bounds, or hold text that is not UTF-8. Never fails otherwise;
// any thread.
std::optional<json::Node> decode_jsonb(std::string_view bytes,
                                       std::size_t max_values = kJsonbMaxValues);

}  // namespace quarn
