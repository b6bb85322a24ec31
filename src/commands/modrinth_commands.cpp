// Browsing Modrinth: search, projects, versions and categories.

#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "commands/replies.hpp"
#include "modrinth/browse.hpp"

namespace quarn {

namespace {

Result<std::string> modrinth_search(AppState& state, const Args& args) {
  auto params = TRY(args.record<SearchParams>(
      "params", [](const json::Node& n) { return search_params_from_node(n, json::Road::Value); }));
  auto found = TRY(search_modrinth(services(state), params));
  return json_reply(found);
}

Result<std::string> modrinth_project(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto project = TRY(get_project_document(services(state), id));
  return json_reply(project);
}

Result<std::string> modrinth_versions(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto loader = TRY(args.opt_text("loader"));
  auto game_version = TRY(args.opt_text("gameVersion"));
  auto versions = TRY(browse_versions(services(state), id, loader, game_version));
  return json_reply(versions);
}

Result<std::string> modrinth_categories(AppState& state, const Args&) {
  auto categories = TRY(fetch_modrinth_categories(core(state)));
  return json_reply(categories);
}

}  // namespace

void add_modrinth_commands(CommandTable& table) {
  const auto id = arg<std::string>("id");
  table.add("modrinth_search", Runs::Async, modrinth_search,
            {json::ts_document("ModrinthSearchDocument", "Modrinth's search result"),
             {arg<SearchParams>("params")}});
  table.add("modrinth_project", Runs::Async, modrinth_project,
            {json::ts_document("ModrinthProjectDocument", "Modrinth's project document"), {id}});
  table.add("modrinth_versions", Runs::Async, modrinth_versions,
            {returns<std::vector<MrVersion>>(),
             {id, arg<std::optional<std::string>>("loader"),
              arg<std::optional<std::string>>("gameVersion")}});
  table.add("modrinth_categories", Runs::Async, modrinth_categories,
            {json::ts_document("ModrinthCategoryList", "Modrinth's list of categories"), {}});
}

}  // namespace quarn
