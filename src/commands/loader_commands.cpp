#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "minecraft/install/loader_seam.hpp"
#include "minecraft/loaders/loader_lists.hpp"

namespace quarn {

namespace {

Result<std::string> list_loader_versions(AppState& state, const Args& args) {
  auto loader = TRY(args.text("loader"));
  auto game_version = TRY(args.text("gameVersion"));
  auto rows = TRY(fetch_loader_version_list(core(state), loader, game_version));
  json::Writer w;
  json::write_as(w, rows);
  return w.take();
}

Result<std::string> list_loader_game_versions_cmd(AppState& state, const Args& args) {
  auto loader = TRY(args.text("loader"));
  auto versions = TRY(list_loader_game_versions(core(state), loader));
  json::Writer w;
  json::write_as(w, versions);
  return w.take();
}

}  // namespace

void add_loader_commands(CommandTable& table) {
  const auto loader = arg<std::string>("loader");
  table.add("list_loader_versions", Runs::Async, list_loader_versions,
            {returns<std::vector<LoaderVersion>>(), {loader, arg<std::string>("gameVersion")}});
  table.add("list_loader_game_versions", Runs::Async, list_loader_game_versions_cmd,
            {returns<std::vector<std::string>>(), {loader}});
}

}  // namespace quarn
