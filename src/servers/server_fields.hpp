#pragma once
// The checks on a server the player adds or edits.

#include <string>
#include <string_view>

#include "util/error.hpp"

namespace quarn {

struct ServerFields {
  std::string name;     // trimmed, 1 to 48 characters
  std::string address;  // trimmed text as typed, known to parse
};

// Msg errors: "Give the server a name.", "Keep the name under 48
// characters.", then those of parse_server_address. The name is checked
// before the address.
Result<ServerFields> validate_server_fields(std::string_view name, std::string_view address);

// Same bytes, ASCII letters compared without regard to case: how the list
// finds an own server that is already there.
bool same_server_address(std::string_view a, std::string_view b);

}  // namespace quarn
