/*
 * Passes loader lookups and Forge installs through the function slots of a LoaderSeam, and
 * describes a LoaderVersion once for both its JSON form and its TypeScript type. The seam comes in
 * as an argument, so this code keeps no hooks of its own.
 */
#include "minecraft/install/loader_seam.hpp"

namespace quarn {

namespace {

// Both write_node and ts_node read this table, so a member added here reaches the reply and its
// declared type together. It is built on the first call and shared afterwards.
const std::vector<json::Field<LoaderVersion>>& loader_version_fields() {
  static const std::vector<json::Field<LoaderVersion>> fields{
      json::field("version", &LoaderVersion::version),
      json::field("stable", &LoaderVersion::stable),
      json::field("recommended", &LoaderVersion::recommended),
  };
  return fields;
}

}  // namespace

void write_node(json::Writer& w, const LoaderVersion& v) {
  json::write_record(w, v, loader_version_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<LoaderVersion>) {
  return json::ts_record(ts, "LoaderVersion", loader_version_fields());
}

// The slot must be filled before this call, since calling an empty std::function throws
// std::bad_function_call.
Result<std::vector<LoaderVersion>> fetch_loader_versions(const LoaderSeam& seam, const Core& core,
                                                         std::string_view loader,
                                                         std::string_view game_version,
                                                         const std::atomic<bool>* cancel) {
  return seam.fetch_loader_versions(core, loader, game_version, cancel);
}

Result<VersionJson> install_forge(const LoaderSeam& seam, std::string_view loader,
                                  std::string_view game_version, std::string_view loader_version,
                                  const std::filesystem::path& java,
                                  const std::filesystem::path& client_jar, const Core& core,
                                  const TaskHandle& task) {
  return seam.install_forge(loader, game_version, loader_version, java, client_jar, core, task);
}

}  // namespace quarn
