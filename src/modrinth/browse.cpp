/*
 * Turns the web UI's search parameters into Modrinth queries and fetches search pages, projects,
 * version lists and the category list. A search travels from a JSON node through the field table
 * into SearchParams, then through the facet and query builders to the client's GET. The same table
 * feeds the TypeScript description, so both sides name the same keys. Only the category list goes
 * through a cache file, and the check passed along with it decides which answers count as a list.
 */
#include "modrinth/browse.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "modrinth/loaders_for.hpp"
#include "net/http.hpp"
#include "net/url_encode.hpp"
#include "state/core.hpp"

namespace quarn {

namespace {

using json::Node;

// Built on the first call and then shared; C++ makes that first initialisation safe between
// threads. A trailing `true` marks a key that must be present.
const std::vector<json::Field<SearchParams>>& search_fields() {
  static const std::vector<json::Field<SearchParams>> fields = {
      json::field("query", &SearchParams::query, true),
      json::field("projectType", &SearchParams::project_type, true),
      json::field("loader", &SearchParams::loader),
      json::field("gameVersion", &SearchParams::game_version),
      json::field("categories", &SearchParams::categories),
      json::field("sort", &SearchParams::sort),
      json::field("offset", &SearchParams::offset, true),
      json::field("limit", &SearchParams::limit, true),
  };
  return fields;
}

// True also guarantees that `loader` holds a value, which search_facets relies on when it
// dereferences it.
bool filters_by_loader(const SearchParams& p) {
  if (!p.loader || p.loader->empty() || *p.loader == "vanilla") return false;
  return p.project_type == "mod" || p.project_type == "modpack";
}

// A category list is an array of objects; an error document that came with
// a 200 is not one and must not replace the last good list.
Result<json::Value> category_list(const json::Value& document) {
  const Node n = json::from_value(document);
  // Only the outer type and each item's type are checked, so an empty array passes.
  if (n.type != Node::Type::Array)
    return fail(json::to_error(json::invalid_type(n, "a sequence", json::Road::Value)));
  for (const Node& item : n.items)
    if (item.type != Node::Type::Object)
      return fail(json::to_error(json::invalid_type(item, "a map", json::Road::Value)));
  return document;
}

}  // namespace

std::string ts_node(json::TsSink& ts, std::type_identity<SearchParams>) {
  return json::ts_read_record(ts, "SearchParams", search_fields());
}

json::ReadResult<SearchParams> search_params_from_node(const json::Node& n, json::Road road) {
  return json::read_record(n, road, "struct SearchParams", SearchParams{}, search_fields());
}

// Modrinth joins the texts inside a group with OR and the groups with AND. A mod for "quilt" on
// "1.20.1" in "magic" gives
// [["project_type:mod"],["categories:quilt","categories:fabric"],["versions:1.20.1"],["categories:magic"]].
std::string search_facets(const SearchParams& p) {
  std::vector<std::vector<std::string>> groups;
  groups.push_back({"project_type:" + p.project_type});
  if (filters_by_loader(p)) {
    // A Quilt modpack takes the other branch and asks for "categories:quilt" alone.
    if (*p.loader == "quilt" && p.project_type == "mod")
      groups.push_back({"categories:quilt", "categories:fabric"});
    else
      groups.push_back({"categories:" + *p.loader});
  }
  if (p.game_version && !p.game_version->empty()) groups.push_back({"versions:" + *p.game_version});
  for (const std::string& category : p.categories) groups.push_back({"categories:" + category});

  json::Writer w;
  w.begin_array();
  for (const auto& group : groups) {
    w.begin_array();
    for (const std::string& text : group) w.value(text);
    w.end_array();
  }
  w.end_array();
  return w.take();
}

// A limit of 200 goes out as 50, while one of 20 is kept.
QueryPairs search_query(const SearchParams& p) {
  return {
      {"query", p.query},
      {"facets", search_facets(p)},
      {"index", p.sort.value_or("relevance")},
      {"offset", std::to_string(p.offset)},
      {"limit", std::to_string(std::min(p.limit, kSearchPageLimit))},
  };
}

Result<json::Value> search_modrinth(const Services& services, const SearchParams& params) {
  return modrinth_get(services, "/search", search_query(params));
}

Result<json::Value> get_project_document(const Services& services, std::string_view id) {
  return modrinth_get(services, fmt::format("/project/{}", encode_path_segment(id)), {});
}

Result<std::vector<MrVersion>> browse_versions(const Services& services, std::string_view id,
                                               const std::optional<std::string>& loader,
                                               const std::optional<std::string>& game_version) {
  // Left unset, it means no filter at all; an empty list from modrinth_loaders_for is a filter
  // that is still sent.
  std::optional<std::vector<std::string>> loaders;
  if (loader) loaders = modrinth_loaders_for("mod", *loader);
  return list_project_versions(services, id, loaders, game_version);
}

Result<json::Value> fetch_modrinth_categories(const Fetching& core) {
  // Checked before the cache is consulted, so without a client even a stored list is not returned.
  if (!core.client) return fail(Error::http("no HTTP client"));
  return get_json_cached(*core.client, core.endpoints.modrinth_api.url("/tag/category"),
                         core.data_dir / "cache" / "modrinth-categories.json", category_list);
}

}  // namespace quarn
