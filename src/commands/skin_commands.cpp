#include "commands/families.hpp"

namespace quarn {

void add_skin_commands(CommandTable&) {}

}  // namespace quarn
