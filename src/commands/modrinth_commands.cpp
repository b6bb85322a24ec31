// Browsing Modrinth: search, projects, versions and categories.

#include "commands/families.hpp"

namespace quarn {

void add_modrinth_commands(CommandTable&) {}

}  // namespace quarn
