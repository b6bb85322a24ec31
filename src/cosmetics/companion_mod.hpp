#pragma once
// The companion mod's jar, a file shipped beside the program, one per game
// version line.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quarn {

// "1.21.4" → "1.21"; a version without a dot stays whole.
std::string companion_mod_line(std::string_view game_version);

// The jar for a game version under "resources/mods/" of the resource folder
// (the files shipped beside the program), when it is there as a regular file
// (a link to one counts).
std::optional<std::filesystem::path> cosmetics_mod_jar(const std::filesystem::path& resource_dir,
                                                       std::string_view game_version);

}  // namespace quarn
