#include "commands/families.hpp"

namespace quarn {

void add_skin_finder_commands(CommandTable&) {}

}  // namespace quarn
