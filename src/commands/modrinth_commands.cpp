// Browsing Modrinth: search, projects, versions and categories.

#include "commands/args.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "modrinth/browse.hpp"

namespace quarn {

namespace {

// Modrinth's own documents pass through as they came; the page reads them
// with its own types of Modrinth's records.
struct SearchDocument {
  // A tag with no data: as a template argument it makes this Document a type of its own, so a
  // search result and a project can't be returned in each other's place.
  static constexpr const char* name = "ModrinthSearchDocument";
  static constexpr const char* what = "Modrinth's search result";
};
struct ProjectDocument {
  static constexpr const char* name = "ModrinthProjectDocument";
  static constexpr const char* what = "Modrinth's project document";
};
struct CategoryList {
  static constexpr const char* name = "ModrinthCategoryList";
  static constexpr const char* what = "Modrinth's list of categories";
};

struct ModrinthSearchArgs {
  SearchParams params;
  static ArgFields<ModrinthSearchArgs> fields() {
    // The reader given here takes the place of the default one, so the shape of the search object
    // is decided in search_params_from_node. The argument is not optional: a call without params
    // is refused before the body runs.
    return {arg("params", &ModrinthSearchArgs::params, search_params_from_node)};
  }
};

struct ModrinthVersionsArgs {
  std::string id;
  // Left out or null, loader and gameVersion both arrive as nullopt and are passed on that way, so
  // the body can tell no filter from an empty text.
  std::optional<std::string> loader;
  std::optional<std::string> game_version;
  static ArgFields<ModrinthVersionsArgs> fields() {
    return {arg("id", &ModrinthVersionsArgs::id), arg("loader", &ModrinthVersionsArgs::loader),
            arg("gameVersion", &ModrinthVersionsArgs::game_version)};
  }
};

Result<json::Document<SearchDocument>> modrinth_search(AppState& state,
                                                       const ModrinthSearchArgs& args) {
  // TRY leaves with the error first, so a document is built only from a search that succeeded.
  return json::Document<SearchDocument>{TRY(search_modrinth(services(state), args.params))};
}

Result<json::Document<ProjectDocument>> modrinth_project(AppState& state, const IdArgs& args) {
  return json::Document<ProjectDocument>{TRY(get_project_document(services(state), args.id))};
}

Result<std::vector<MrVersion>> modrinth_versions(AppState& state,
                                                 const ModrinthVersionsArgs& args) {
  // Unlike its neighbours this gives typed records, so the page sees the fields of MrVersion and
  // not Modrinth's own text.
  return browse_versions(services(state), args.id, args.loader, args.game_version);
}

Result<json::Document<CategoryList>> modrinth_categories(AppState& state, const NoArgs&) {
  return json::Document<CategoryList>{TRY(fetch_modrinth_categories(core(state)))};
}

}  // namespace

void add_modrinth_commands(CommandTable& table) {
  table.add("modrinth_search", Runs::Async, modrinth_search);
  table.add("modrinth_project", Runs::Async, modrinth_project);
  table.add("modrinth_versions", Runs::Async, modrinth_versions);
  table.add("modrinth_categories", Runs::Async, modrinth_categories);
}

}  // namespace quarn
