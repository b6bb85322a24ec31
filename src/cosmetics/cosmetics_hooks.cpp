/*
 * Keeps one hook table, made on first use and shared.
 */
#include "cosmetics/cosmetics_hooks.hpp"

namespace quarn {

CosmeticsHooks& cosmetics_hooks() {
  static CosmeticsHooks hooks;
  return hooks;
}

}  // namespace quarn
