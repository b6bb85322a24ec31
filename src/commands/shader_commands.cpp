// Shader packs and the active one.

#include "commands/families.hpp"

namespace quarn {

void add_shader_commands(CommandTable&) {}

}  // namespace quarn
