/*
 * Turns what the loader services publish into version rows for one game version, or into the game
 * versions a loader supports. Both public functions choose by loader name: Fabric and Quilt share
 * one path through `meta_service`, while Forge and NeoForge pick their rows out of a document that
 * covers many game versions. Fabric and Quilt rows are sorted by version number; the other two
 * keep the service's order, reversed. A fallback recommendation goes to the first suitable row, so
 * it is made only once the order is settled.
 */
#include "minecraft/loaders/loader_lists.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "minecraft/install/loader_profile.hpp"
#include "minecraft/loaders/loader_documents.hpp"
#include "minecraft/loaders/loader_records.hpp"
#include "minecraft/loaders/neoforge_game_version.hpp"
#include "minecraft/loaders/version_order.hpp"
#include "net/http.hpp"
#include "net/url_encode.hpp"
#include "util/paths.hpp"

namespace quarn {

namespace {

// Null means the loader has no such service, and callers go on to the Forge and NeoForge cases.
// The pointer leads into `endpoints`, which must outlive it.
const Endpoint* meta_service(const Endpoints& endpoints, std::string_view loader) {
  if (loader == "fabric") return &endpoints.fabric_meta;
  if (loader == "quilt") return &endpoints.quilt_meta;
  return nullptr;
}

// A Fabric or Quilt list document. The game version comes from an instance
// or the web UI; in a cache file name that isn't one plain name it would
// reach outside the cache folder, so such a list goes uncached.
Result<std::vector<json::Node>> fetch_meta_list(const Fetching& core, const std::string& url,
                                                const std::string& cache_name,
                                                const CancelFlag* cancel = nullptr) {
  // Checked before the cache is tried, so without a client even a cached list gives this error.
  if (!core.client) return fail(Error::http("no HTTP client"));
  if (!check_file_name(cache_name)) {
    auto document = TRY(http_get(*core.client, url, cancel));
    return document_items(document);
  }
  return get_json_cached(*core.client, url, core.data_dir / "cache" / cache_name, document_items,
                         cancel);
}

// Whether there was one to mark.
bool recommend_first_stable(std::vector<LoaderVersion>& rows) {
  // Takes the first stable row, so the rows must already be newest first. With no rows, or no
  // stable one, nothing is marked and the caller decides on a fallback.
  auto it = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.stable; });
  if (it == rows.end()) return false;
  it->recommended = true;
  return true;
}

// The match is on lower-case text anywhere in the version: "21.0.1-beta" is unstable, while
// "0.16.0-rc.1" still counts as stable.
bool without_beta(std::string_view version) {
  return version.find("beta") == std::string_view::npos;
}

Result<std::vector<LoaderVersion>> meta_loader_rows(const Fetching& core, std::string_view loader,
                                                    const Endpoint& service,
                                                    std::string_view game_version,
                                                    const CancelFlag* cancel) {
  std::string url = service.url("/versions/loader/" + encode_path_segment(game_version));
  auto items = TRY(
      fetch_meta_list(core, url, fmt::format("{}-loader-{}.json", loader, game_version), cancel));
  std::vector<LoaderVersion> rows;
  for (const json::Node& item : items) {
    auto entry = json::read_as<MetaLoaderEntry>(item, json::Road::Value);
    if (!entry) continue;
    MetaLoader& l = entry->loader;
    // Must come before the move in the next line, which takes the text out of `l.version`. The
    // text decides only when the service doesn't say.
    bool stable = l.stable.value_or(without_beta(l.version));
    rows.push_back({std::move(l.version), stable, false});
  }
  sort_loader_versions(rows);
  recommend_first_stable(rows);
  return rows;
}

Result<std::vector<LoaderVersion>> forge_rows(const Fetching& core, std::string_view game_version,
                                              const CancelFlag* cancel) {
  auto map = TRY(fetch_forge_versions(core, cancel));
  auto promos = fetch_forge_promotions(core, cancel);
  // Any other failure here just means no promotion, as promotions only choose the recommended row.
  // A cancelled call must not go on to return rows as if it had finished.
  if (!promos && promos.error().is_cancelled()) return fail(std::move(promos.error()));
  std::optional<std::string> promoted;
  if (promos) {
    // For "1.20.1" this looks up "1.20.1-recommended"; the "-latest" promotions are not used.
    auto it = promos->promos.find(fmt::format("{}-recommended", game_version));
    if (it != promos->promos.end()) promoted = it->second;
  }
  auto listed = map.find(std::string(game_version));
  // A game version Forge doesn't list is an empty answer, not an error.
  if (listed == map.end()) return std::vector<LoaderVersion>{};
  const std::string prefix = fmt::format("{}-", game_version);
  std::vector<LoaderVersion> rows;
  bool any_recommended = false;
  for (auto it = listed->second.rbegin(); it != listed->second.rend(); ++it) {
    std::string_view text = *it;
    // For 1.20.1, "1.20.1-47.2.0" becomes "47.2.0"; an entry without the prefix stays whole. The
    // comparison below needs the short form, as promotions are matched without the game version in
    // front.
    if (text.starts_with(prefix)) text.remove_prefix(prefix.size());
    bool recommended = promoted && text == *promoted;
    any_recommended = any_recommended || recommended;
    rows.push_back({std::string(text), true, recommended});
  }
  // Also reached when a promotion exists but names a version that is not in the list.
  if (!any_recommended && !rows.empty()) rows.front().recommended = true;
  return rows;
}

Result<std::vector<LoaderVersion>> neoforge_rows(const Fetching& core,
                                                 std::string_view game_version,
                                                 const CancelFlag* cancel) {
  // Settled before the fetch, so a game version without a NeoForge numbering costs no request.
  auto prefix = neoforge_version_prefix(game_version);
  if (!prefix) return std::vector<LoaderVersion>{};
  auto versions = TRY(fetch_neoforge_versions(core, cancel));
  std::vector<LoaderVersion> rows;
  // The prefix ends in a dot, so "21.1." for 1.21.1 takes "21.1.77" but not "21.10.5".
  for (auto it = versions.rbegin(); it != versions.rend(); ++it)
    if (it->starts_with(*prefix)) rows.push_back({*it, without_beta(*it), false});
  if (!recommend_first_stable(rows) && !rows.empty()) rows.front().recommended = true;
  return rows;
}

Result<std::vector<std::string>> meta_game_versions(const Fetching& core, std::string_view loader,
                                                    const Endpoint& service) {
  auto items = TRY(
      fetch_meta_list(core, service.url("/versions/game"), fmt::format("{}-game.json", loader)));
  std::vector<std::string> versions;
  for (const json::Node& item : items)
    if (auto game = json::read_as<MetaGame>(item, json::Road::Value))
      versions.push_back(std::move(game->version));
  return versions;
}

}  // namespace

Result<std::vector<LoaderVersion>> fetch_loader_version_list(const Fetching& core,
                                                             std::string_view loader,
                                                             std::string_view game_version,
                                                             const CancelFlag* cancel) {
  if (const Endpoint* service = meta_service(core.endpoints, loader))
    return meta_loader_rows(core, loader, *service, game_version, cancel);
  if (loader == "forge") return forge_rows(core, game_version, cancel);
  if (loader == "neoforge") return neoforge_rows(core, game_version, cancel);
  return std::vector<LoaderVersion>{};
}

Result<std::vector<std::string>> list_loader_game_versions(const Fetching& core,
                                                           std::string_view loader) {
  if (const Endpoint* service = meta_service(core.endpoints, loader))
    return meta_game_versions(core, loader, *service);
  std::vector<std::string> out;
  if (loader == "forge") {
    auto map = TRY(fetch_forge_versions(core));
    // Only the keys matter here; a game version with an empty list would still be named.
    for (auto& [game_version, versions] : map) out.push_back(game_version);
  } else if (loader == "neoforge") {
    auto versions = TRY(fetch_neoforge_versions(core));
    for (const std::string& version : versions) {
      auto game = neoforge_game_version(version);
      // Many versions share a game version ("21.1.1" and "21.1.77" both give "1.21.1"), so `out`
      // is searched before each addition. Sorting or a set would lose the order of first
      // appearance.
      if (game && std::find(out.begin(), out.end(), *game) == out.end())
        out.push_back(std::move(*game));
    }
  }
  return out;
}

}  // namespace quarn
