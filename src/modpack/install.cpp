/*
 * Installs a modpack as a new instance, from a Modrinth project or from a local file. Both
 * commands start a task and meet in install_opened_mrpack, which reads the index, creates an
 * instance still marked unfinished, fills its folder and only then finishes and selects it. Checks
 * that need nothing but the index run before the instance exists, so a pack they refuse leaves no
 * folder behind. Archive work goes through the runtime's run_blocking, and failures travel back
 * through TRY to the command, which ends its task with the result.
 */
#include "modpack/install.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/zip_reader.hpp"
#include "instances/create.hpp"
#include "instances/store.hpp"
#include "instances/unfinished.hpp"
#include "minecraft/install/install.hpp"
#include "modpack/format.hpp"
#include "modpack/overrides.hpp"
#include "modrinth/client.hpp"
#include "net/download.hpp"
#include "platform/archive_files.hpp"
#include "platform/folders.hpp"
#include "platform/place_file.hpp"
#include "platform/system_memory.hpp"
#include "state/downloader.hpp"
#include "state/running_games.hpp"
#include "state/settings_store.hpp"
#include "util/paths.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

// A stated sha1 is checked unless empty; a size of 0 means unknown.
DownloadItem download_item(std::string url, const fs::path& path, const json::TextMap& hashes,
                           std::uint64_t size) {
  DownloadItem item;
  item.url = std::move(url);
  item.path = path.string();
  if (auto sha1 = hashes.find("sha1"); sha1 != hashes.end() && !sha1->second.empty())
    item.sha1 = sha1->second;
  if (size != 0) item.size = size;
  return item;
}

// Only the exact value "unsupported" skips a file. Without an "env", without a "client" key, or
// with another value such as "optional", the file is installed.
bool unsupported_on_client(const MrpackFile& f) {
  if (!f.env) return false;
  auto it = f.env->find("client");
  return it != f.env->end() && it->second == "unsupported";
}

// Every item before any download, so one bad file stops the install before
// anything is fetched.
Result<std::vector<DownloadItem>> pack_downloads(const Endpoints& endpoints,
                                                 const MrpackIndex& index,
                                                 const fs::path& game_dir) {
  std::vector<DownloadItem> items;
  for (const MrpackFile& f : index.files) {
    // Skipped before the checks below, so a file the client doesn't use can't stop the install
    // over its address or path.
    if (unsupported_on_client(f)) continue;
    // Takes the first allowed address in the pack's order; the rest aren't handed to the
    // downloader. An empty list ends in the same refusal as one with no allowed address.
    auto url = std::find_if(f.downloads.begin(), f.downloads.end(), [&](const std::string& u) {
      return is_allowed_download_url(endpoints, u);
    });
    if (url == f.downloads.end())
      return fail(
          Error::msg(fmt::format("{} comes from a download source that isn't allowed.", f.path)));
    // The path comes from the pack, so it goes through the same check as the names of overrides;
    // one that names the game folder itself, such as "./", is refused too.
    auto place = TRY(pack_place(game_dir, f.path));
    items.push_back(download_item(*url, place, f.hashes, f.file_size));
  }
  return items;
}

// Steps after the record is saved: any failure here undoes the instance.
Status fill_instance(const Installer& installer, const TaskHandle& task, const ZipReader& pack,
                     const MrpackIndex& index, const Instance& instance) {
  const fs::path game_dir = resolve_game_dir(installer, instance);
  set_task_stage(task, "Downloading modpack files", true);
  auto items = TRY(pack_downloads(installer.endpoints, index, game_dir));
  // run_blocking wraps the job's own result in another: this TRY covers running the job, the next
  // one the check itself. It comes before the downloads so that too little room for the overrides
  // is noticed before anything is fetched.
  auto fits = TRY(installer.app_handle.runtime->run_blocking(
      [&pack, &game_dir] { return check_overrides_fit_disk(pack, game_dir); }));
  TRY(std::move(fits));
  TRY(download_files(downloader(installer), task, std::move(items), true));
  set_task_stage(task, "Applying modpack configuration", false);
  // Overrides come after the downloads, so where both hold the same path the pack's own copy
  // replaces the downloaded one.
  auto extracted = TRY(installer.app_handle.runtime->run_blocking(
      [&pack, &game_dir] { return extract_overrides(pack, game_dir); }));
  TRY(std::move(extracted));
  TRY(install_version(installer, clone_instance(instance), task, false));
  return ok();
}

// A version named by the project wins. Otherwise the first "release" in the listed order is taken,
// or the first version of any type when there is no release: beta, release A, release B gives A,
// while beta, alpha gives the beta.
Result<MrVersion> chosen_version(const Services& services, const ModpackProject& project,
                                 const std::atomic<bool>* cancel) {
  if (project.version_id) return get_version(services, *project.version_id, cancel);
  auto versions =
      TRY(list_project_versions(services, project.project_id, std::nullopt, std::nullopt, cancel));
  // Also keeps front() below valid, which needs at least one version.
  if (versions.empty()) return fail(Error::msg("This modpack has no versions to install."));
  auto release = std::find_if(versions.begin(), versions.end(),
                              [](const MrVersion& v) { return v.version_type == "release"; });
  return std::move(release != versions.end() ? *release : versions.front());
}

// Takes the first name ending in ".mrpack", in lower case only; other files of the version are
// passed over.
Result<MrFile> pack_file_of(const MrVersion& version) {
  auto file = std::find_if(version.files.begin(), version.files.end(),
                           [](const MrFile& f) { return f.filename.ends_with(".mrpack"); });
  if (file == version.files.end())
    return fail(Error::msg("This modpack version has no .mrpack file."));
  return *file;
}

Result<InstanceView> install_from_modrinth(const Installer& installer, const RunningGames& running,
                                           const TaskHandle& task, const ModpackProject& project) {
  set_task_stage(task, "Finding the right version", false);
  auto version = TRY(chosen_version(installer, project, task_cancel_flag(task)));
  auto file = TRY(pack_file_of(version));
  // The name is joined to the cache folder below, so it has to be one plain file name before that
  // path is built.
  if (!is_one_file_name(file.filename))
    return fail(Error::msg(fmt::format("Refusing unsafe file name {}", file.filename)));
  TRY(check_download_address(file.url, installer.endpoints.modrinth_cdn, project.title));

  const fs::path dest = installer.data_dir / "cache" / "modpacks" / file.filename;
  set_task_stage(task, "Downloading modpack", true);
  TRY(download_files(downloader(installer), task,
                     {download_item(file.url, dest, file.hashes, file.size)}, true));

  ModpackRef origin;
  origin.project_id = project.project_id;
  origin.version_id = version.id;
  origin.title = project.title;
  origin.icon_url = project.icon_url;
  // Kept as a result rather than unwrapped with TRY, so the downloaded archive is removed after a
  // failed install as well. The reader inside install_mrpack is gone by then.
  auto installed = install_mrpack(installer, running, task, dest, std::move(origin));
  (void)remove_entry(dest);
  return installed;
}

constexpr std::string_view kCurseForgeMessage =
    "This is a CurseForge modpack. CurseForge packs need the CurseForge API, which Quarn doesn't "
    "support yet — look for the same pack on Modrinth.";

// The length test keeps the subtraction from wrapping on short paths. Case doesn't matter:
// "Pack.ZIP" counts.
bool ends_with_zip(std::string_view path) {
  return path.size() >= 4 && ascii_iequals(path.substr(path.size() - 4), ".zip");
}

// An archive with both files goes on as a Modrinth pack. One with neither passes here too, and
// read_mrpack_index then reports the missing index.
Status refuse_curseforge(const ZipReader& zip) {
  if (zip.find("manifest.json") && !zip.find("modrinth.index.json"))
    return fail(Error::msg(std::string(kCurseForgeMessage)));
  return ok();
}

// The TRY removes only run_blocking's outer result; what is returned is still the result of
// opening, for the caller to check.
Result<ZipReader> open_pack(const Installer& installer, const fs::path& archive) {
  auto opened =
      TRY(installer.app_handle.runtime->run_blocking([&archive] { return open_archive(archive); }));
  return opened;
}

// The install from a pack already open: its index, the room its overrides
// need and the overrides themselves are all read from that one open file.
// The task is at "Reading modpack".
Result<InstanceView> install_opened_mrpack(const Installer& installer, const RunningGames& running,
                                           const TaskHandle& task, const ZipReader& pack,
                                           std::optional<ModpackRef> origin) {
  auto read =
      TRY(installer.app_handle.runtime->run_blocking([&pack] { return read_mrpack_index(pack); }));
  MrpackIndex index = TRY(std::move(read));
  if (index.game != "minecraft")
    return fail(Error::msg(fmt::format("This modpack is for '{}', not Minecraft.", index.game)));
  auto game_version = TRY(mrpack_game_version(index));
  auto [loader, loader_version] = mrpack_loader(index.dependencies);

  CreateInstance request;
  request.name = index.name;
  request.game_version = std::move(game_version);
  request.loader = std::move(loader);
  request.loader_version = std::move(loader_version);
  request.icon = "pack";
  // Removed, on any failure below, while the mark is still held.
  CreatedInstance created = TRY(create_unfinished_instance(installer, request));
  // A reference into `created`, so changes made here are what gets saved, and `created` has to
  // live as long as it is used.
  Instance& instance = created.instance;

  if (origin) {
    instance.modpack = std::move(*origin);
  } else {
    ModpackRef named;
    named.title = instance.name;  // the pack's name, cut as the instance's is
    instance.modpack = std::move(named);
  }
  instance.memory_mb = modpack_memory_mb(total_memory_bytes());
  // Saved before the folder is filled, so the record with its origin and memory already exists
  // when the downloads start.
  TRY(save_instance(installer, instance));
  TRY(fill_instance(installer, task, pack, index, instance));
  // Finished only once files, overrides and game version are all in place, so the selection and
  // the events below concern a complete instance.
  TRY(created.unfinished->finish());

  auto stored = TRY(
      update_settings(installer, [&instance](Settings& s) { s.selected_instance = instance.id; }));
  (void)emit_settings_changed(installer.app_handle, stored);
  (void)installer.app_handle.emit(kInstancesChanged, nullptr);
  // The view is built from the stored record, since install_version was given only a clone of the
  // local one.
  auto fresh = TRY(load_instance(installer, instance.id));
  return instance_view(installer, running, std::move(fresh));
}

}  // namespace

Result<InstanceView> install_mrpack(const Installer& installer, const RunningGames& running,
                                    const TaskHandle& task, const fs::path& archive,
                                    std::optional<ModpackRef> origin) {
  set_task_stage(task, "Reading modpack", false);
  ZipReader pack = TRY(open_pack(installer, archive));
  return install_opened_mrpack(installer, running, task, pack, std::move(origin));
}

// Both bounds are multiples of 512, so rounding down after the clamp can't leave the range. 16384
// MiB halves to 8192 and is cut to 6144; 7900 MiB halves to 3950 and rounds down to 3584; a total
// of 0 gives 1024.
std::uint32_t modpack_memory_mb(std::uint64_t total_bytes) {
  const std::uint64_t half = total_bytes / (std::uint64_t{1} << 20) / 2;
  const std::uint64_t clamped = std::clamp<std::uint64_t>(half, 1024, 6144);
  return static_cast<std::uint32_t>(clamped / 512 * 512);
}

Result<InstanceView> install_modpack(const Installer& installer, const RunningGames& running,
                                     const ModpackProject& project) {
  TaskHandle task = start_task(installer.task_registry, "modpack",
                               fmt::format("Installing {}", project.title), std::nullopt);
  TaskGuard guard(task);
  return end_task(task, install_from_modrinth(installer, running, task, project));
}

Result<InstanceView> import_modpack_file(const Installer& installer, const RunningGames& running,
                                         const std::string& path) {
  const fs::path file(path);
  // A .zip is looked into before any task: a CurseForge pack is refused
  // without one. Opened once either way, here or as the task's first step.
  std::optional<ZipReader> pack;
  // Other extensions aren't opened here: install_mrpack opens them under the task, so a failure to
  // open shows up there.
  if (ends_with_zip(path)) {
    pack.emplace(TRY(open_pack(installer, file)));
    TRY(refuse_curseforge(*pack));
  }
  TaskHandle task = start_task(installer.task_registry, "modpack",
                               fmt::format("Importing {}", file.stem().string()), std::nullopt);
  TaskGuard guard(task);
  if (!pack) return end_task(task, install_mrpack(installer, running, task, file, std::nullopt));
  // install_opened_mrpack expects this stage to be set already; on the other path install_mrpack
  // sets it.
  set_task_stage(task, "Reading modpack", false);
  return end_task(task, install_opened_mrpack(installer, running, task, *pack, std::nullopt));
}

}  // namespace quarn
