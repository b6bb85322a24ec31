#pragma once
// The CurseForge app: an instance folder whose record is
// minecraftinstance.json, the game's files in the folder itself.

#include <filesystem>
#include <optional>

#include "importer/found_instance.hpp"

namespace quarn {

// Nothing only when minecraftinstance.json can't be read as JSON. Blocks on
// the disk.
std::optional<FoundInstance> read_curseforge_instance(const std::filesystem::path& folder);

}  // namespace quarn
