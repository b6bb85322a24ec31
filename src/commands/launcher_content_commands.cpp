#include "commands/families.hpp"

namespace quarn {

void add_launcher_content_commands(CommandTable&) {}

}  // namespace quarn
