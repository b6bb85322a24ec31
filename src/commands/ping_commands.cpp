#include "commands/families.hpp"

namespace quarn {

void add_ping_commands(CommandTable&) {}

}  // namespace quarn
