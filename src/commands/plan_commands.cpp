// Working out what installing Modrinth projects into an instance would bring.

#include "commands/families.hpp"

namespace quarn {

void add_plan_commands(CommandTable&) {}

}  // namespace quarn
