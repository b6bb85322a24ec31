#pragma once
// What installation needs of the mod-loader subsystem: the loader version
// lists and the Forge/NeoForge installer. That subsystem fills these slots
// in its install step.

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "minecraft/install/version_json.hpp"
#include "state/core.hpp"
#include "tasks/task.hpp"
#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

struct LoaderVersion {
  std::string version;
  bool stable = false;
  bool recommended = false;
};

// {"version", "stable", "recommended"}, a row of a loader version list reply.
void write_node(json::Writer& w, const LoaderVersion& v);
std::string ts_node(json::TsSink& ts, std::type_identity<LoaderVersion>);

struct LoaderSeam {
  // Newest first, from the loader's metadata service (or its cached copy);
  // a fetch stops once `cancel` (may be null) is set.
  std::function<Result<std::vector<LoaderVersion>>(const Core& core, std::string_view loader,
                                                   std::string_view game_version,
                                                   const std::atomic<bool>* cancel)>
      fetch_loader_versions;
  // Runs the installer; returns the version document it stored.
  std::function<Result<VersionJson>(
      std::string_view loader, std::string_view game_version, std::string_view loader_version,
      const std::filesystem::path& java, const std::filesystem::path& client_jar, const Core& core,
      const TaskHandle& task)>
      install_forge;
};

// The seam's calls.
Result<std::vector<LoaderVersion>> fetch_loader_versions(const LoaderSeam& seam, const Core& core,
                                                         std::string_view loader,
                                                         std::string_view game_version,
                                                         const std::atomic<bool>* cancel = nullptr);
Result<VersionJson> install_forge(const LoaderSeam& seam, std::string_view loader,
                                  std::string_view game_version, std::string_view loader_version,
                                  const std::filesystem::path& java,
                                  const std::filesystem::path& client_jar, const Core& core,
                                  const TaskHandle& task);

}  // namespace quarn
