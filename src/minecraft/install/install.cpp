/*
 * Brings one instance's game version to a startable state. install_version runs the steps in
 * order: the vendor's version document, Java, the loader's document merged with it, one download
 * list, then legacy assets and natives. Earlier steps feed later ones: install_forge needs Java
 * and the client jar, the merged document decides the libraries and the asset index, and copying
 * and unpacking need the downloaded files. A failing step ends the run with its error, and nothing
 * here undoes the steps before it. Ids taken from documents pass check_file_name before they
 * become part of a path.
 */
#include "minecraft/install/install.hpp"

#include <fmt/format.h>

#include "instances/store.hpp"
#include "java/managed_runtime.hpp"
#include "minecraft/install/library_paths.hpp"
#include "minecraft/install/loader_profile.hpp"
#include "minecraft/install/loader_seam.hpp"
#include "minecraft/install/merge.hpp"
#include "minecraft/install/natives.hpp"
#include "minecraft/manifest/manifest.hpp"
#include "net/http.hpp"
#include "platform/folders.hpp"
#include "platform/fs.hpp"
#include "platform/path_queries.hpp"
#include "state/downloader.hpp"
#include "state/settings_store.hpp"
#include "util/paths.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

// An empty text counts as absent, so a document with an empty sha1 yields a download without an
// expected hash; known_size does the same for a size of 0.
std::optional<std::string> non_empty(const std::optional<std::string>& s) {
  if (s && !s->empty()) return s;
  return std::nullopt;
}

std::optional<std::uint64_t> known_size(const std::optional<std::uint64_t>& s) {
  if (s && *s != 0) return s;
  return std::nullopt;
}

// Saves one change to the instance as it is on disk now, so that edits made
// while the install ran are kept.
Status save_instance_change(const Folders& folders, Instance& copy,
                            const std::function<void(Instance&)>& change) {
  // `change` runs twice, on the caller's copy and on the record just loaded, so it must set the
  // same values both times. The copy is updated too because the rest of the install reads it; only
  // the loaded record is saved.
  change(copy);
  auto current = TRY(load_instance(folders, copy.id));
  change(current);
  return save_instance(folders, current);
}

}  // namespace

fs::path versions_dir(const Folders& folders) {
  return game_data_dir(folders) / "versions";
}

// Returns a copy, so install_version can still use it after moving the document away.
std::optional<FileRef> client_download(const VersionJson& version) {
  if (!version.downloads) return std::nullopt;
  auto it = version.downloads->find("client");
  if (it == version.downloads->end()) return std::nullopt;
  return it->second;
}

Result<VersionJson> fetch_version_json(const Installer& installer, std::string_view game_version,
                                       const CancelFlag* cancel) {
  TRY(check_file_name(game_version));
  std::string id(game_version);
  fs::path path = versions_dir(installer) / id / (id + ".json");
  auto entry = find_manifest_entry(installer, installer.manifest_cache, game_version, cancel);
  std::string text;
  if (entry) {
    // The manifest was read but doesn't list the version: this fails even when a saved document
    // exists.
    if (!*entry)
      return fail(Error::msg(
          fmt::format("Minecraft {} doesn't exist in Mojang's version list.", game_version)));
    // Real version documents stay under 1 MB; the room above the client's
    // document limit is for generated ones with very long library lists.
    text = TRY(fetch_verified(*installer.client, (*entry)->url, path, (*entry)->sha1,
                              std::uint64_t{64} << 20, cancel));
  } else if (entry.error().is_cancelled() || !exists_at(path, Links::NoFollow)) {
    return fail(entry.error());
  } else {
    // Without a manifest, as when offline, a document already at this path serves instead. A
    // cancelled fetch has left through the branch above, so cancelling never falls back to it.
    text = TRY(read_file(path));
  }
  return read_version_json(text);
}

Result<fs::path> resolve_java(const Core& core, const TaskHandle& task, const Instance& instance,
                              const VersionJson& vendor, const OsFacts& facts) {
  // A blank path counts as Automatic. A chosen path that is gone fails instead of falling back to
  // a managed runtime.
  if (instance.java_path && !is_blank(*instance.java_path)) {
    fs::path chosen(*instance.java_path);
    if (!exists_at(chosen, Links::NoFollow))
      return fail(Error::msg(fmt::format(
          "The Java path set for this instance no longer exists: {}. Pick another in the "
          "instance's Java settings, or switch back to Automatic.",
          *instance.java_path)));
    return chosen;
  }
  // These stand when the document states no Java version.
  std::string component = "jre-legacy";
  std::uint32_t major = 8;
  if (vendor.java_version) {
    major = vendor.java_version->major_version;
    if (vendor.java_version->component) component = *vendor.java_version->component;
  }
  return ensure_java_runtime(core, task, component, major, facts);
}

Result<std::string> resolve_loader_version(const Installer& installer, std::string_view loader,
                                           std::string_view game_version,
                                           const std::optional<std::string>& stored,
                                           const CancelFlag* cancel) {
  // A stored version wins without asking the network, so an instance stays on its loader version
  // until that field is changed or emptied. The seam is dereferenced after this line, so a run
  // without one relies on this return.
  if (stored && !stored->empty()) return *stored;
  auto rows =
      TRY(fetch_loader_versions(*installer.loaders, installer, loader, game_version, cancel));
  // The first recommended row wins, else the first row: of 3.0, 2.9 (recommended) and 2.8, the
  // result is 2.9.
  for (const auto& row : rows)
    if (row.recommended) return row.version;
  if (!rows.empty()) return rows.front().version;
  return fail(
      Error::msg(fmt::format("{} doesn't support Minecraft {} yet.", loader, game_version)));
}

Result<std::optional<LoadedIndex>> load_asset_index(const Fetching& core,
                                                    const VersionJson& version,
                                                    const CancelFlag* cancel) {
  // A version without an asset index is no error: the empty result makes the download list and the
  // legacy copy skip assets.
  if (!version.asset_index) return std::optional<LoadedIndex>{};
  const AssetIndexRef& ref = *version.asset_index;
  TRY(check_file_name(ref.id));
  fs::path path = game_data_dir(core) / "assets" / "indexes" / (ref.id + ".json");
  // The index names every asset object and is held whole to be read: a
  // million objects take 52 MB.
  auto text =
      TRY(fetch_verified(*core.client, ref.url, path, ref.sha1, std::uint64_t{256} << 20, cancel));
  auto index = TRY(read_asset_index(text));
  return std::optional<LoadedIndex>{LoadedIndex{ref.id, std::move(index)}};
}

Result<std::vector<DownloadItem>> game_download_list(
    const Fetching& core, const VersionJson& version, const FileRef& client,
    const fs::path& client_jar, const std::optional<LoadedIndex>& index, const OsFacts& facts) {
  const fs::path game_data = game_data_dir(core);
  const fs::path libraries = game_data / "libraries";
  // library_artifact and asset_url append straight to these roots, so the "/" must be there.
  const std::string library_root = core.endpoints.libraries.base() + "/";
  const std::string asset_root = core.endpoints.resources.base() + "/";
  std::vector<DownloadItem> items;
  items.push_back({client.url, client_jar, known_size(client.size), non_empty(client.sha1)});
  for (const Library& lib : version.libraries) {
    if (!rules_allow(lib.rules, FeatureFlags{}, facts)) continue;
    if (auto main = library_artifact(lib, library_root); main && !main->url.empty()) {
      auto path = TRY(document_path(libraries, main->path));
      items.push_back({main->url, path, known_size(main->size), non_empty(main->sha1)});
    }
    // Looked up separately from the main file, since one library can add both. A missing path
    // means neither the document nor the coordinate gave one.
    if (auto native = natives_artifact(lib, facts); native && native->path) {
      auto path = TRY(document_path(libraries, *native->path));
      items.push_back({native->url, path, known_size(native->size), non_empty(native->sha1)});
    }
  }
  if (index) {
    items.reserve(items.size() + index->index.objects.size() + 1);
    for (const auto& [name, object] : index->index.objects) {
      items.push_back(TRY(asset_download_item(game_data, asset_root, object)));
    }
  }
  if (version.logging && version.logging->client) {
    const LoggingFile& file = version.logging->client->file;
    TRY(check_file_name(file.id));
    items.push_back({file.url, game_data / "assets" / "log_configs" / file.id,
                     known_size(file.size), non_empty(file.sha1)});
  }
  return items;
}

Result<InstalledVersion> install_version(const Installer& installer, Instance instance,
                                         const TaskHandle& task, bool verify,
                                         const OsFacts& facts) {
  // Checked first because the fetches below dereference the client.
  if (!installer.client) return fail(Error::http("no HTTP client"));
  set_task_stage(task, "Reading version information", false);
  const CancelFlag* cancel = task_cancel_flag(task);
  auto vendor = TRY(fetch_version_json(installer, instance.game_version, cancel));
  // Java follows the vendor's document, not the merged one, since install_forge needs it before a
  // merge exists.
  auto java = TRY(resolve_java(installer, task, instance, vendor, facts));
  if (is_task_cancelled(task)) return fail(Error::cancelled());

  TRY(check_file_name(vendor.id));
  // The jar sits under the vendor's id even when a loader is used, so instances with and without a
  // loader share it.
  fs::path client_jar = versions_dir(installer) / vendor.id / (vendor.id + ".jar");
  auto client = client_download(vendor);
  if (!client)
    return fail(Error::msg(fmt::format("Minecraft {} has no client download.", vendor.id)));

  VersionJson version;
  const std::string& loader = instance.loader;
  if (loader == "vanilla") {
    version = std::move(vendor);
  } else {
    set_task_stage(task, fmt::format("Resolving {} version", loader), false);
    auto loader_version = TRY(resolve_loader_version(installer, loader, instance.game_version,
                                                     instance.loader_version, cancel));
    // Saved before the loader is installed, so a later failure doesn't lose the choice and the
    // next run resolves to the same version.
    if (instance.loader_version != loader_version) {
      TRY(save_instance_change(installer, instance,
                               [&](Instance& i) { i.loader_version = loader_version; }));
    }
    // Starts as a failure, so a loader matching neither branch below ends with this message.
    Result<VersionJson> child = fail(Error::msg(fmt::format("Unsupported loader {}", loader)));
    if (loader == "fabric" || loader == "quilt") {
      child =
          fetch_loader_profile(installer, loader, instance.game_version, loader_version, cancel);
    } else if (loader == "forge" || loader == "neoforge") {
      set_task_stage(task, "Downloading Minecraft", true);
      // install_forge is given the client jar, so it is fetched ahead of the full list, which
      // names it again later.
      DownloadItem jar{client->url, client_jar, known_size(client->size), non_empty(client->sha1)};
      TRY(download_files(downloader(installer), task, {jar}, verify));
      child = install_forge(*installer.loaders, loader, instance.game_version, loader_version, java,
                            client_jar, installer, task);
    }
    if (!child) return fail(child.error());
    version = merge_version_json(std::move(*child), clone_version_json(vendor), facts);
  }
  // The merged id can differ from the vendor's and names the natives folder below, so it gets its
  // own check.
  TRY(check_file_name(version.id));
  TRY(check_asm(version, loader, instance.loader_version.value_or(""), instance.game_version));

  set_task_stage(task, "Checking game files", false);
  auto index = TRY(load_asset_index(installer, version, cancel));
  auto items = TRY(game_download_list(installer, version, *client, client_jar, index, facts));

  set_task_stage(task, "Downloading game files", true);
  TRY(download_files(downloader(installer), task, std::move(items), verify));
  if (is_task_cancelled(task)) return fail(Error::cancelled());

  set_task_stage(task, "Preparing libraries", false);
  InstalledVersion out;
  out.natives_dir = versions_dir(installer) / version.id / "natives";
  fs::path game_dir = resolve_game_dir(installer, instance);
  TRY(make_dirs(game_dir));
  if (index) {
    out.assets_dir =
        TRY(copy_legacy_assets(game_data_dir(installer), index->id, index->index, game_dir));
  }
  TRY(extract_natives(game_data_dir(installer), version.libraries, out.natives_dir, facts));
  // Recorded after the downloads and natives succeeded, so a failed or cancelled install doesn't
  // claim this version.
  if (instance.installed_version != version.id) {
    TRY(save_instance_change(installer, instance,
                             [&](Instance& i) { i.installed_version = version.id; }));
  }
  out.java = std::move(java);
  out.client_jar = std::move(client_jar);
  out.version = std::move(version);
  return out;
}

}  // namespace quarn
