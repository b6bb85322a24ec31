#pragma once
// The Fabric and Quilt profiles: a loader version's version document, fetched
// from the loader's metadata service on every install, with the last good
// copy kept under versions/ for when the service can't be reached.

#include <atomic>
#include <string_view>

#include "minecraft/install/version_json.hpp"
#include "state/core.hpp"

namespace quarn {

// "{loader}-loader-{loader version}-{game version}"
std::string loader_profile_id(std::string_view loader, std::string_view loader_version,
                              std::string_view game_version);

Result<VersionJson> fetch_loader_profile(const Fetching& core, std::string_view loader,
                                         std::string_view game_version,
                                         std::string_view loader_version,
                                         const std::atomic<bool>* cancel = nullptr);

}  // namespace quarn
