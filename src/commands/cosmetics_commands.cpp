#include "commands/families.hpp"

namespace quarn {

void add_cosmetics_commands(CommandTable&) {}

}  // namespace quarn
