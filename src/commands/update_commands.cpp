// Newer Modrinth versions of an instance's installed content.

#include "commands/families.hpp"

namespace quarn {

void add_update_commands(CommandTable&) {}

}  // namespace quarn
