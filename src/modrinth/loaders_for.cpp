/*
 * Chooses Modrinth loader names by content kind first, so the loader matters only for "mod"; the
 * first match returns, and no match gives an empty list.
 */
#include "modrinth/loaders_for.hpp"

namespace quarn {

std::vector<std::string> modrinth_loaders_for(std::string_view kind, std::string_view loader) {
  if (kind == "resourcepack") return {"minecraft"};
  if (kind == "shader") return {"iris", "optifine", "canvas", "vanilla"};
  if (kind != "mod") return {};
  if (loader == "fabric") return {"fabric"};
  if (loader == "quilt") return {"quilt", "fabric"};
  if (loader == "forge") return {"forge"};
  if (loader == "neoforge") return {"neoforge"};
  return {};
}

}  // namespace quarn
