#include "commands/families.hpp"

namespace quarn {

void add_optifine_commands(CommandTable&) {}

}  // namespace quarn
