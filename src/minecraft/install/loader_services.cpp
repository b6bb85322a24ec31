/*
 * Holds one process-wide set of loader hooks and forwards version lookups and installs to them. A
 * hook that has not been set gives the user a readable error instead of a call.
 */
#include "minecraft/install/loader_services.hpp"

#include <fmt/format.h>

namespace quarn {

// The function-local static is created on first use and returned by reference, so hooks assigned
// through it are the ones the calls below see.
LoaderServices& loader_services() {
  static LoaderServices services;
  return services;
}

Result<std::vector<LoaderVersion>> fetch_loader_versions(AppState& state, std::string_view loader,
                                                         std::string_view game_version) {
  const auto& hook = loader_services().fetch_loader_versions;
  // The hook is looked up anew on each call, so one set later takes effect at once.
  if (!hook)
    return fail(Error::msg(fmt::format(
        "{} versions can't be looked up yet. Set a loader version for this instance.", loader)));
  return hook(state, loader, game_version);
}

Result<VersionJson> install_forge(std::string_view loader, std::string_view game_version,
                                  std::string_view loader_version,
                                  const std::filesystem::path& java,
                                  const std::filesystem::path& client_jar, AppState& state,
                                  const TaskHandle& task) {
  const auto& hook = loader_services().install_forge;
  if (!hook) return fail(Error::msg(fmt::format("Installing {} isn't available yet.", loader)));
  return hook(loader, game_version, loader_version, java, client_jar, state, task);
}

}  // namespace quarn
