#pragma once
// What the new-instance dialog and the installer ask of the mod loaders:
// which versions of a loader exist for a game version, and which game
// versions a loader supports. Loader names are "fabric", "quilt", "forge"
// and "neoforge", compared exactly; any other name (also "vanilla", "",
// "Fabric") gives an empty list at once, with no request. Blocking on the
// network and the cache files; call from a worker thread.

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "minecraft/install/loader_seam.hpp"
#include "state/core.hpp"
#include "util/error.hpp"

namespace quarn {

// The loader's versions for `game_version`, with at most one row marked
// recommended (Forge marks every row equal to its promotion):
// - Fabric, Quilt: the metadata service's list newest first; the first
//   stable row is recommended, none when no row is stable. Elements that
//   don't read are left out. Cached per game version as
//   "{loader}-loader-{game version}.json", unless that is no plain file
//   name: then nothing is cached.
// - Forge: the version map's list for the game version, last entry first,
//   without the "{game version}-" prefix; the promoted version is
//   recommended, else the first row. Promotions that can't be had count as
//   none.
// - NeoForge: the versions that begin with neoforge_version_prefix, last
//   first; the first without "beta" is recommended, else the first row.
// The errors are those of the documents' fetches (http_get: Msg "{url}
// returned {status}", Http) when no cached copy reads, and Json for a
// fetched document of another shape.
// Its fetches stop once `cancel` is set.
Result<std::vector<LoaderVersion>> fetch_loader_version_list(
    const Fetching& core, std::string_view loader, std::string_view game_version,
    const std::atomic<bool>* cancel = nullptr);

// The game versions the loader supports: Fabric and Quilt as their service
// lists them (snapshots too, in its order, cached as "{loader}-game.json"),
// Forge the keys of its version map (in no defined order), NeoForge the
// game versions of its versions, each once, in order of first appearance.
// The same errors as above.
Result<std::vector<std::string>> list_loader_game_versions(const Fetching& core,
                                                           std::string_view loader);

}  // namespace quarn
