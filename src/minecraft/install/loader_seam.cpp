#include "minecraft/install/loader_seam.hpp"

#include <fmt/format.h>

namespace quarn {

void write_node(json::Writer& w, const LoaderVersion& v) {
  static const std::vector<json::Field<LoaderVersion>> fields{
      json::field("version", &LoaderVersion::version),
      json::field("stable", &LoaderVersion::stable),
      json::field("recommended", &LoaderVersion::recommended),
  };
  json::write_record(w, v, fields);
}

Result<std::vector<LoaderVersion>> fetch_loader_versions(const LoaderSeam* seam, const Core& core,
                                                         std::string_view loader,
                                                         std::string_view game_version,
                                                         const std::atomic<bool>* cancel) {
  if (!seam || !seam->fetch_loader_versions)
    return fail(Error::msg(fmt::format(
        "{} versions can't be looked up yet. Set a loader version for this instance.", loader)));
  return seam->fetch_loader_versions(core, loader, game_version, cancel);
}

Result<VersionJson> install_forge(const LoaderSeam* seam, std::string_view loader,
                                  std::string_view game_version, std::string_view loader_version,
                                  const std::filesystem::path& java,
                                  const std::filesystem::path& client_jar, const Core& core,
                                  const TaskHandle& task) {
  if (!seam || !seam->install_forge)
    return fail(Error::msg(fmt::format("Installing {} isn't available yet.", loader)));
  return seam->install_forge(loader, game_version, loader_version, java, client_jar, core, task);
}

}  // namespace quarn
