#pragma once
// The Forge and NeoForge documents behind the loader lists, each fetched
// first and read from its cache file (the app data folder's "cache") only
// when the service can't be reached. A fetched document of another shape is
// a Json error, and the cache file keeps the last one that read. Blocking;
// call from a worker thread.

#include <atomic>
#include <string>
#include <vector>

#include "minecraft/loaders/loader_records.hpp"
#include "minecraft/loaders/string_list_map.hpp"
#include "state/core.hpp"
#include "util/error.hpp"

namespace quarn {

// Game version → its Forge versions ("1.20.1" → "1.20.1-47.2.0", ...), each
// list in the service's order. Cached as forge-metadata.json.
// Each fetch here stops once `cancel` is set.
Result<StringListMap> fetch_forge_versions(const Fetching& core,
                                           const std::atomic<bool>* cancel = nullptr);

// The promoted Forge versions. Cached as forge-promotions.json.
Result<Promos> fetch_forge_promotions(const Fetching& core,
                                      const std::atomic<bool>* cancel = nullptr);

// Every NeoForge version, in the service's order. Cached as
// neoforge-versions.json.
Result<std::vector<std::string>> fetch_neoforge_versions(const Fetching& core,
                                                         const std::atomic<bool>* cancel = nullptr);

}  // namespace quarn
