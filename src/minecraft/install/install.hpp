#pragma once
// Installing (or repairing) the game version of one instance: everything the
// game needs to start, checked or fetched before every launch.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "instances/record.hpp"
#include "minecraft/install/assets.hpp"
#include "minecraft/install/version_json.hpp"
#include "net/download.hpp"
#include "platform/os_facts.hpp"
#include "state/core.hpp"
#include "tasks/task.hpp"

namespace quarn {

struct LoaderSeam;     // minecraft/install/loader_seam.hpp
struct ManifestCache;  // minecraft/manifest/manifest.hpp

// What installing a version takes: the core services, this run's copy of the
// version manifest, and the mod loaders' seam (empty in a run without them:
// then a loader version must be set on the instance, and Forge and NeoForge
// don't install).
struct Installer : Core {
  ManifestCache& manifest_cache;
  const std::shared_ptr<const LoaderSeam>& loaders;
};

// What the launch needs; never stored.
struct InstalledVersion {
  VersionJson version;  // the vendor's document, merged with the loader's
  std::filesystem::path java;
  std::filesystem::path client_jar;
  std::filesystem::path natives_dir;
  std::optional<std::filesystem::path> assets_dir;  // legacy copies of old versions
};

// With `verify` off a present file of the expected size is trusted; with it
// on its SHA-1 is compared too. Sets the task's stages; saves the instance's
// loaderVersion and installedVersion when they change.
Result<InstalledVersion> install_version(const Installer& installer, Instance instance,
                                         const TaskHandle& task, bool verify,
                                         const OsFacts& facts = os_facts());

// The steps, each an operation of its own.
std::filesystem::path versions_dir(const Folders& folders);
// Its fetches (the manifest, the document) stop once `cancel` is set.
Result<VersionJson> fetch_version_json(const Installer& installer, std::string_view game_version,
                                       const std::atomic<bool>* cancel = nullptr);
Result<std::filesystem::path> resolve_java(const Core& core, const TaskHandle& task,
                                           const Instance& instance, const VersionJson& vendor,
                                           const OsFacts& facts = os_facts());
Result<std::string> resolve_loader_version(const Installer& installer, std::string_view loader,
                                           std::string_view game_version,
                                           const std::optional<std::string>& stored,
                                           const std::atomic<bool>* cancel = nullptr);
std::optional<FileRef> client_download(const VersionJson& version);

struct LoadedIndex {
  std::string id;
  AssetIndex index;
};
Result<std::optional<LoadedIndex>> load_asset_index(const Fetching& core,
                                                    const VersionJson& version,
                                                    const std::atomic<bool>* cancel = nullptr);

// One list for the download manager: the client jar, every allowed library's
// main file and native archive, the index's objects, the log configuration.
Result<std::vector<DownloadItem>> game_download_list(const Fetching& core,
                                                     const VersionJson& version,
                                                     const FileRef& client,
                                                     const std::filesystem::path& client_jar,
                                                     const std::optional<LoadedIndex>& index,
                                                     const OsFacts& facts = os_facts());

}  // namespace quarn
