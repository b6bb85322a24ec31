#pragma once
// What one folder is, told by the marker files in it, and the reader that
// reads it.

#include <filesystem>
#include <vector>

#include "importer/found_instance.hpp"

namespace quarn {

// The instances one folder holds: none when it is nothing Quarn can read,
// one for an instance folder, any number for a folder of launcher profiles.
// The first marker that is there decides: instance.cfg or mmc-pack.json,
// minecraftinstance.json, instance.json, config.json, a parent folder named
// "profiles" whose Modrinth App database lists the folder, profile.json,
// launcher_profiles.json, else a plain game folder. Blocks on the disk.
std::vector<FoundInstance> read_external_folder(const std::filesystem::path& folder);

}  // namespace quarn
