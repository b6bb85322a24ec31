#include "commands/families.hpp"

namespace quarn {

void add_system_commands(CommandTable&) {}

}  // namespace quarn
