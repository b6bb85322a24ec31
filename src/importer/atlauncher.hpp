#pragma once
// ATLauncher and GDLauncher. ATLauncher's instance.json has a `launcher`
// object and the game's files lie in the instance folder; GDLauncher's
// instance.json has `game_configuration` and the files lie in `instance`;
// GDLauncher's older config.json has a `loader` object, the files beside it.

#include <filesystem>
#include <optional>

#include "importer/found_instance.hpp"

namespace quarn {

// Each gives nothing when its file can't be read as JSON, holds no object or
// lacks its own top-level key. Blocks on the disk.
std::optional<FoundInstance> read_atlauncher_instance(const std::filesystem::path& folder);
std::optional<FoundInstance> read_gdlauncher_instance(const std::filesystem::path& folder);
std::optional<FoundInstance> read_gdlauncher_config(const std::filesystem::path& folder);

}  // namespace quarn
