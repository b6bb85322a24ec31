#pragma once
// Standard base64 (RFC 4648: "+" and "/", "=" padding).

#include <optional>
#include <string>
#include <string_view>

namespace quarn {

std::string base64_encode(std::string_view bytes);
// The bytes of a canonical text only: no white space, no line breaks, padding
// exactly as the encoder writes it and no stray bits in the last character.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace quarn
