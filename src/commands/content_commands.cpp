// The instance's content as the web UI lists it.

#include "commands/families.hpp"

namespace quarn {

void add_content_commands(CommandTable&) {}

}  // namespace quarn
