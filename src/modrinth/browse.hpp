#pragma once
// Browsing Modrinth for the web UI: one page of search results, one project,
// a project's versions narrowed to an instance, and the category list. Each
// is one request; nothing is kept but the last good category list, which
// stands in while Modrinth cannot be reached. Called from worker threads;
// several may run at once, none takes a lock.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modrinth/client.hpp"
#include "modrinth/records.hpp"
#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

struct Fetching;
struct Services;

// The `params` of a search. `query`, `projectType`, `offset` and `limit` are
// required; a null optional text is absent; `categories` defaults to empty.
struct SearchParams {
  std::string query;
  std::string project_type;
  std::optional<std::string> loader;
  std::optional<std::string> game_version;
  std::vector<std::string> categories;
  std::optional<std::string> sort;
  std::uint32_t offset = 0;
  std::uint32_t limit = 0;
};

json::ReadResult<SearchParams> search_params_from_node(const json::Node& n, json::Road road);
std::string ts_node(json::TsSink& ts, std::type_identity<SearchParams>);

// The most results one page holds, whatever the UI asks for.
inline constexpr std::uint32_t kSearchPageLimit = 50;

// The facet groups as compact JSON, in their fixed order: the project type;
// the loader (mods and modpacks only, never "vanilla" or empty; a Quilt mod
// also accepts Fabric ones); the game version when not empty; one group per
// category, empty entries included.
std::string search_facets(const SearchParams& params);

// query, facets, index ("relevance" when `sort` is absent, an empty `sort`
// kept), offset, limit (at most kSearchPageLimit), in that order.
QueryPairs search_query(const SearchParams& params);

// GET /search: the answer as received. Modrinth's statuses become the
// client's messages ("Not found on Modrinth."...).
Result<json::Value> search_modrinth(const Services& services, const SearchParams& params);

// GET /project/{id}, the id sent as one path segment, so "..", "/" or "?"
// in it cannot reach another API path: the answer as received.
Result<json::Value> get_project_document(const Services& services, std::string_view id);

// The versions of a project for an instance: a present `loader` becomes the
// mod loader names that suit it (none for "vanilla" or an unknown loader, an
// empty filter still sent); a present `game_version` goes out as it is, even
// when empty. Absent ones send no filter.
Result<std::vector<MrVersion>> browse_versions(const Services& services, std::string_view id,
                                               const std::optional<std::string>& loader,
                                               const std::optional<std::string>& game_version);

// GET {modrinthApi}/tag/category through the cache file
// "cache/modrinth-categories.json" of the app data folder. Only an array of
// objects counts as a category list: anything else answered with 200 is an
// "Unexpected data" error and leaves the cache file as it was. When the fetch
// fails, the cached list is returned, else the fetch's error ("{url}
// returned {status}" or a network error).
Result<json::Value> fetch_modrinth_categories(const Fetching& core);

}  // namespace quarn
