#include "commands/families.hpp"

namespace quarn {

void add_name_commands(CommandTable&) {}

}  // namespace quarn
