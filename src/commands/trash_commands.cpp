// Switching content files on and off, the trash, and importing files.

#include "commands/families.hpp"

namespace quarn {

void add_trash_commands(CommandTable&) {}

}  // namespace quarn
