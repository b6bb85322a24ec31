#include "cosmetics/companion_mod.hpp"

#include "platform/path_queries.hpp"

namespace quarn {

namespace fs = std::filesystem;

std::string companion_mod_line(std::string_view game_version) {
  auto first = game_version.find('.');
  if (first == std::string_view::npos) return std::string(game_version);
  auto second = game_version.find('.', first + 1);
  return std::string(game_version.substr(0, second));
}

std::optional<fs::path> cosmetics_mod_jar(const fs::path& resource_dir,
                                          std::string_view game_version) {
  // The version becomes part of a file name (the UI sends it, an instance
  // file holds it): with a path separator it would name a file below the
  // mods folder, never a jar of it.
  if (game_version.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
    return std::nullopt;
  auto jar = resource_dir / "resources" / "mods" /
             ("quarn-cosmetics-" + companion_mod_line(game_version) + ".jar");
  if (!is_regular_at(jar)) return std::nullopt;
  return jar;
}

}  // namespace quarn
