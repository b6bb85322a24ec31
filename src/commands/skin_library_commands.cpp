// The skin library: listing, adding from a file or a found skin, renaming,
// deleting.

#include "commands/families.hpp"

namespace quarn {

void add_skin_library_commands(CommandTable&) {}

}  // namespace quarn
