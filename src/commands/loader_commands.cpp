/*
 * Answers two questions about mod loaders: which versions of a loader exist for a game version,
 * and which game versions a loader covers. Both commands hand their arguments unchanged to the
 * loader lists with the core context, and return the result or error as it comes.
 */
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "minecraft/install/loader_seam.hpp"
#include "minecraft/loaders/loader_lists.hpp"

namespace quarn {

namespace {

struct LoaderGameVersionArgs {
  std::string loader;
  static ArgFields<LoaderGameVersionArgs> fields() {
    return {arg("loader", &LoaderGameVersionArgs::loader)};
  }
};

struct LoaderVersionListArgs {
  std::string loader;
  std::string game_version;
  static ArgFields<LoaderVersionListArgs> fields() {
    return {arg("loader", &LoaderVersionListArgs::loader),
            arg("gameVersion", &LoaderVersionListArgs::game_version)};
  }
};

// The loader's name is not checked here, so an unknown one is left to the fetch to deal with.
Result<std::vector<LoaderVersion>> list_loader_versions(AppState& state,
                                                        const LoaderVersionListArgs& args) {
  return fetch_loader_version_list(core(state), args.loader, args.game_version);
}

// The suffix sets it apart from the function it calls; the table registers it without one.
Result<std::vector<std::string>> list_loader_game_versions_cmd(AppState& state,
                                                               const LoaderGameVersionArgs& args) {
  return list_loader_game_versions(core(state), args.loader);
}

}  // namespace

void add_loader_commands(CommandTable& table) {
  table.add("list_loader_versions", Runs::Async, list_loader_versions);
  table.add("list_loader_game_versions", Runs::Async, list_loader_game_versions_cmd);
}

}  // namespace quarn
