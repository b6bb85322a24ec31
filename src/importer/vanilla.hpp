#pragma once
// The game's own folder layout: the official launcher's profiles in
// launcher_profiles.json, and a plain game folder with worlds that other
// clients (Lunar, Badlion, Feather) play in.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "importer/found_instance.hpp"

namespace quarn {

// One record per profile of `folder`/launcher_profiles.json, by profile key
// in byte order; empty when the file can't be read or holds no profiles.
// A profile's relative gameDir lies under `folder`. Blocks on the disk.
std::vector<FoundInstance> read_vanilla_profiles(const std::filesystem::path& folder);

// A folder with a `saves` folder and no launcher_profiles.json, as the
// worlds, packs and settings of the latest release; nothing otherwise.
std::optional<FoundInstance> read_minecraft_folder(const std::filesystem::path& folder);

// The maximum memory a profile's JVM arguments give, in MiB, before the
// plausibility check: the first "-Xmx" token decides; its digits with an
// optional k, m or g (any case); nothing when they don't read or the size
// overflows 64 bits.
std::optional<std::uint64_t> xmx_megabytes(std::string_view java_args);

// The loader, loader version, game version and note that a profile's
// version id names ("fabric-loader-0.15.7-1.20.4", "1.20.1-forge-47.2.0",
// "neoforge-21.1.77", "1.20.1-OptiFine_HD_U_I6", "1.20.1").
void read_profile_version_id(std::string_view id, FoundInstance& found);

}  // namespace quarn
