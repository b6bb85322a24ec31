// The loader services' documents: Fabric and Quilt loader and game lists,
// Forge's version map and promotions, NeoForge's versions; and the version
// order and NeoForge numbering applied to every version text they hold.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "minecraft/install/loader_seam.hpp"
#include "minecraft/loaders/loader_records.hpp"
#include "minecraft/loaders/neoforge_game_version.hpp"
#include "minecraft/loaders/string_list_map.hpp"
#include "minecraft/loaders/version_order.hpp"
#include "support/check.hpp"
#include "support/scratch.hpp"
#include "util/json.hpp"

namespace {

using namespace quarn;

void check_versions(std::vector<std::string> versions) {
  if (versions.size() > 64) versions.resize(64);
  std::vector<LoaderVersion> rows;
  for (const auto& v : versions) {
    rows.push_back({v, false, false});
    FUZZ_CHECK(!version_sort_key(v).numbers.empty());
    // Any text names a game version or none; a named one has its prefix.
    if (auto game = neoforge_game_version(v)) FUZZ_CHECK(neoforge_version_prefix(*game));
  }
  sort_loader_versions(rows);
  FUZZ_CHECK(std::is_sorted(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    return version_sort_key(a.version) > version_sort_key(b.version);
  }));
}

}  // namespace

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  auto text = fuzz::as_text(data, size);
  std::vector<std::string> versions;
  if (auto map = read_string_list_map(fuzz::scratch_file("forge-metadata.json", text))) {
    for (const auto& [game, list] : *map) {
      versions.push_back(game);
      versions.insert(versions.end(), list.begin(), list.end());
    }
  }
  auto value = json::parse_value(text);
  if (value) {
    if (auto items = document_items(*value)) {
      for (const auto& item : *items) {
        if (auto entry = json::read_as<MetaLoaderEntry>(item, json::Road::Value))
          versions.push_back(entry->loader.version);
        if (auto game = json::read_as<MetaGame>(item, json::Road::Value))
          versions.push_back(game->version);
      }
    }
    if (auto promos = document_as<Promos>(*value))
      for (const auto& [key, version] : promos->promos) versions.push_back(version);
    if (auto resp = document_as<Resp>(*value))
      versions.insert(versions.end(), resp->versions.begin(), resp->versions.end());
    if (auto map = document_as<StringListMap>(*value))
      for (const auto& [game, list] : *map)
        versions.insert(versions.end(), list.begin(), list.end());
  }
  check_versions(std::move(versions));
  return 0;
}
