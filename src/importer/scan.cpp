/*
 * Collects instance records from disk and turns them into sorted rows for the dialog.
 * scan_external_instances drives it: without a folder it walks the launcher roots, where the
 * root's kind selects the reader; with one it works out from the folder's contents what the player
 * picked. Both ways give FoundInstance records, which external_row measures on disk and matches
 * against the own instances before the rows are sorted. A place that can't be listed adds nothing
 * and doesn't stop the scan.
 */
#include "importer/scan.hpp"

#include <algorithm>

#include "importer/atlauncher.hpp"
#include "importer/classify.hpp"
#include "importer/curseforge.hpp"
#include "importer/import_copy.hpp"
#include "importer/modrinth_app.hpp"
#include "importer/multimc.hpp"
#include "importer/vanilla.hpp"
#include "instances/store.hpp"
#include "platform/dir_listing.hpp"
#include "platform/launcher_roots.hpp"
#include "platform/path_queries.hpp"
#include "platform/real_paths.hpp"
#include "system/storage_size.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNothingThere =
    "No instances from a supported launcher were found there. Pick an instance folder, a "
    "launcher's instances folder or a .minecraft folder.";

// `read` returns an optional record; a sub-folder it finds nothing in is passed over, so stray
// folders among the instances do no harm.
template <class Reader>
void read_each_subfolder(const fs::path& folder, Reader read, std::vector<FoundInstance>& out) {
  for (const fs::path& sub : list_subfolders(folder))
    if (auto found = read(sub)) out.push_back(std::move(*found));
}

void append_all(std::vector<FoundInstance>& out, std::vector<FoundInstance> more) {
  for (auto& f : more) out.push_back(std::move(f));
}

void scan_root(const LauncherRoot& root, std::vector<FoundInstance>& out) {
  using K = LauncherRootKind;
  switch (root.kind) {
    case K::MultiMcFamily:
      if (!is_folder_at(root.path)) return;
      read_each_subfolder(
          multimc_instances_dir(root.path),
          [&root](const fs::path& f) { return read_multimc_instance(f, root.label); }, out);
      return;
    case K::CurseForgeInstances:
      read_each_subfolder(root.path, read_curseforge_instance, out);
      return;
    case K::ModrinthAppData:
      if (is_folder_at(root.path)) append_all(out, read_modrinth_app_db(root.path));
      return;
    case K::ATLauncherInstances:
      read_each_subfolder(root.path, read_atlauncher_instance, out);
      return;
    case K::GDLauncherInstances:
      read_each_subfolder(root.path, read_gdlauncher_instance, out);
      return;
    case K::GDLauncherLegacy:
      read_each_subfolder(root.path, read_gdlauncher_config, out);
      return;
    case K::MinecraftFolder:
      if (!is_folder_at(root.path)) return;
      // One such folder can give several rows: one for each profile read, and one for the folder
      // itself.
      append_all(out, read_vanilla_profiles(root.path));
      if (auto found = read_minecraft_folder(root.path)) out.push_back(std::move(*found));
      return;
  }
}

// Every sub-folder read as a folder of its own, results joined.
std::vector<FoundInstance> read_subfolders(const fs::path& folder) {
  std::vector<FoundInstance> out;
  for (const fs::path& sub : list_subfolders(folder)) append_all(out, read_external_folder(sub));
  return out;
}

// A top-level entry's share of the size: a folder all below it, anything
// else (a link too, never followed, as the copy skips it) its own size.
std::uint64_t admitted_size(const fs::path& game_dir, const CopyFilter& filter) {
  auto listing = list_dir(game_dir, Links::Follow);
  // A folder that can't be listed shows as size 0, not as a problem.
  if (!listing) return 0;
  std::uint64_t total = 0;
  for (const DirEntry& entry : listing->entries) {
    // The filter is asked about top-level names only; a folder it admits counts whole.
    if (!import_admits(filter, lossy_utf8(entry.name))) continue;
    total += entry.info.is_directory() ? dir_size(game_dir / entry.name) : entry.info.size;
  }
  return total;
}

std::uint64_t mod_count(const fs::path& game_dir) {
  auto listing = list_dir(game_dir / "mods", Links::Follow);
  if (!listing) return 0;
  return std::count_if(listing->entries.begin(), listing->entries.end(), [](const DirEntry& e) {
    // Lower-cased first, so "Sodium.JAR" counts. Mods switched off by the ".disabled" ending count
    // as well, while other files in the folder don't.
    const std::string lower = unicode_lower(e.name);
    return lower.ends_with(".jar") || lower.ends_with(".jar.disabled");
  });
}

std::uint64_t world_count(const fs::path& game_dir) {
  auto listing = list_dir(game_dir / "saves", Links::Follow);
  if (!listing) return 0;
  return std::count_if(listing->entries.begin(), listing->entries.end(), [&](const DirEntry& e) {
    // Only an entry holding a level.dat is a world, which keeps loose files and empty folders in
    // "saves" out of the count.
    return exists_at(game_dir / "saves" / e.name / "level.dat");
  });
}

// Whether the filter takes "saves" by the name alone: the never-copied
// names don't come into it.
bool filter_takes_saves(const CopyFilter& filter) {
  bool named = false;
  for (const std::string& n : filter.names) named = named || ascii_iequals(n, "saves");
  // With `only` set the names are the ones taken, otherwise the ones left out. So an empty list
  // without `only` takes "saves", and an empty list with it doesn't.
  return filter.only ? named : !named;
}

}  // namespace

std::vector<fs::path> list_subfolders(const fs::path& folder) {
  std::vector<fs::path> out;
  auto listing = list_dir(folder, Links::Follow);
  if (!listing) return out;
  for (const DirEntry& entry : listing->entries) {
    const fs::path path = folder / entry.name;
    // A link's own entry doesn't tell what it leads to, so it takes a second look at the disk;
    // players often link instances to another drive.
    if (entry.info.is_directory() || (entry.info.kind == FileKind::Symlink && is_folder_at(path)))
      out.push_back(path);
  }
  return out;
}

std::vector<FoundInstance> scan_launcher_roots() {
  std::vector<FoundInstance> out;
  std::vector<fs::path> seen;
  for (const LauncherRoot& root : launcher_roots()) {
    // With the default data folder the Prism folder under it and the one
    // under the home folder are one, and every instance would show twice.
    if (auto real = canonical_path(root.path)) {
      if (std::find(seen.begin(), seen.end(), *real) != seen.end()) continue;
      seen.push_back(std::move(*real));
    }
    scan_root(root, out);
  }
  return out;
}

std::vector<FoundInstance> scan_picked_folder(const fs::path& folder) {
  // The folder itself goes first, so a picked instance isn't searched for instances inside it.
  if (auto found = read_external_folder(folder); !found.empty()) return found;
  // A launcher's configuration file settles the matter: the result is returned even when empty,
  // and the guesses by folder name below aren't tried. The same holds for app.db.
  for (const char* cfg : {"prismlauncher.cfg", "polymc.cfg", "multimc.cfg"})
    if (exists_at(folder / cfg, Links::NoFollow))
      return read_subfolders(multimc_instances_dir(folder));
  if (exists_at(folder / "app.db", Links::NoFollow)) return read_modrinth_app_db(folder);
  // These names are only guesses, so an empty result moves on to the next one. On a file system
  // that ignores case the first two are the same folder, which costs a second reading only when
  // the first found nothing.
  for (const char* sub : {"instances", "Instances", "profiles"})
    if (auto found = read_subfolders(folder / sub); !found.empty()) return found;
  return read_subfolders(folder);
}

ExternalInstance external_row(const FoundInstance& found, const std::vector<Instance>& own) {
  ExternalInstance row;
  row.source = found.source;
  row.path = found.path;
  row.name = found.name;
  row.loader = found.loader;
  row.loader_version = found.loader_version;
  row.play_time_secs = found.play_time_secs;
  row.problem = found.problem;
  using Kind = FoundVersion::Kind;
  // A version that is followed rather than fixed has no id to show, so the row's version stays
  // unset and the note says what it follows, unless the reader left a note of its own.
  if (found.game_version.kind == Kind::Exact) row.game_version = found.game_version.id;
  row.note = found.note;
  if (!row.note && found.game_version.kind == Kind::LatestRelease)
    row.note = "Follows the latest release";
  if (!row.note && found.game_version.kind == Kind::LatestSnapshot)
    row.note = "Follows the latest snapshot";
  if (found.game_dir) {
    row.size_bytes = admitted_size(*found.game_dir, found.copy_filter);
    // Mods and worlds are counted only if the import would take them; otherwise the row keeps its
    // default count.
    if (import_admits(found.copy_filter, "mods")) row.mod_count = mod_count(*found.game_dir);
    if (filter_takes_saves(found.copy_filter)) row.world_count = world_count(*found.game_dir);
  }
  // The comparison is exact, so the path a reader gives must stay the same from scan to scan for
  // an import to be recognized. If several own instances came from it, the first in `own` is
  // named.
  for (const Instance& i : own)
    if (i.imported_from && *i.imported_from == found.path) {
      row.imported_as = i.id;
      break;
    }
  return row;
}

void sort_external_instances(std::vector<ExternalInstance>& rows) {
  // The lower-cased name is made once for each row and kept beside it, instead of anew in each
  // comparison.
  std::vector<std::pair<std::string, ExternalInstance>> keyed;
  keyed.reserve(rows.size());
  // std::move here is only a cast: the row is moved while the pair is built, after the key has
  // been made from its name, so the order of the arguments doesn't matter.
  for (auto& row : rows) keyed.emplace_back(unicode_lower(row.name), std::move(row));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.second.source != b.second.source) return a.second.source < b.second.source;
    return a.first < b.first;
  });
  rows.clear();
  for (auto& [key, row] : keyed) rows.push_back(std::move(row));
}

Result<std::vector<ExternalInstance>> scan_external_instances(
    const Folders& folders, const std::optional<std::string>& folder) {
  const std::vector<Instance> own = scan_instances(folders);
  std::vector<FoundInstance> found;
  if (!folder) {
    found = scan_launcher_roots();
  } else {
    // A folder that is no full path would be looked for in whatever folder
    // Quarn was started in.
    const fs::path picked(*folder);
    if (picked.is_absolute()) found = scan_picked_folder(picked);
    // Only a picked folder can fail for lack of results; the automatic scan returns an empty list.
    if (found.empty()) return fail(Error::msg(kNothingThere));
  }
  std::vector<ExternalInstance> rows;
  rows.reserve(found.size());
  for (const FoundInstance& f : found) rows.push_back(external_row(f, own));
  sort_external_instances(rows);
  return rows;
}

}  // namespace quarn
