/*
 * Gives every caller the same MemoryHooks object, built on the first call.
 */
#include "minecraft/launch/memory_hooks.hpp"

namespace quarn {

MemoryHooks& memory_hooks() {
  static MemoryHooks hooks;
  return hooks;
}

}  // namespace quarn
