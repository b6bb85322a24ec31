// Carrying out a confirmed install plan as a background task.

#include "commands/families.hpp"

namespace quarn {

void add_apply_plan_commands(CommandTable&) {}

}  // namespace quarn
