// Browsing Modrinth: search, projects, versions and categories.

#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "modrinth/browse.hpp"

namespace quarn {

namespace {

std::string compact(const json::Value& document) {
  json::Writer w;
  w.value(document);
  return w.take();
}

Result<std::string> modrinth_search(AppState& state, const Args& args) {
  auto params = TRY(args.record<SearchParams>(
      "params", [](const json::Node& n) { return search_params_from_node(n, json::Road::Value); }));
  auto found = TRY(search_modrinth(services(state), params));
  return compact(found);
}

Result<std::string> modrinth_project(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto project = TRY(get_project_document(services(state), id));
  return compact(project);
}

Result<std::string> modrinth_versions(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto loader = TRY(args.opt_text("loader"));
  auto game_version = TRY(args.opt_text("gameVersion"));
  auto versions = TRY(browse_versions(services(state), id, loader, game_version));
  json::Writer w;
  json::write_as(w, versions);
  return w.take();
}

Result<std::string> modrinth_categories(AppState& state, const Args&) {
  auto categories = TRY(fetch_modrinth_categories(core(state)));
  return compact(categories);
}

}  // namespace

void add_modrinth_commands(CommandTable& table) {
  table.add("modrinth_search", Runs::Async, modrinth_search);
  table.add("modrinth_project", Runs::Async, modrinth_project);
  table.add("modrinth_versions", Runs::Async, modrinth_versions);
  table.add("modrinth_categories", Runs::Async, modrinth_categories);
}

}  // namespace quarn
