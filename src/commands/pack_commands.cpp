// The game's options and the resource packs chosen in them.

#include "commands/families.hpp"

namespace quarn {

void add_pack_commands(CommandTable&) {}

}  // namespace quarn
