/*
 * Turns a game version and a loader id into the label shown for a running game; an id outside the
 * known ones appears just as it was given.
 */
#include "presence/presence_session.hpp"

#include <fmt/format.h>

namespace quarn {

std::string presence_label(std::string_view game_version, std::string_view loader) {
  if (loader == "vanilla") return fmt::format("Minecraft {}", game_version);
  std::string_view name = loader;
  if (loader == "fabric")
    name = "Fabric";
  else if (loader == "quilt")
    name = "Quilt";
  else if (loader == "forge")
    name = "Forge";
  else if (loader == "neoforge")
    name = "NeoForge";
  return fmt::format("Minecraft {} with {}", game_version, name);
}

}  // namespace quarn
