#include "commands/families.hpp"

namespace quarn {

void add_server_commands(CommandTable&) {}

}  // namespace quarn
