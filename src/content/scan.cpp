#include "content/scan.hpp"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>

#include "content/content_index.hpp"
#include "content/content_key.hpp"
#include "content/content_lock.hpp"
#include "content/mod_metadata.hpp"
#include "instances/store.hpp"
#include "modrinth/client.hpp"
#include "modrinth/version_files.hpp"
#include "platform/dir_listing.hpp"
#include "platform/fs.hpp"
#include "state/core.hpp"
#include "util/clock.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDisabled = ".disabled";

std::string_view without_disabled(std::string_view name) {
  while (name.ends_with(kDisabled)) name.remove_suffix(kDisabled.size());
  return name;
}

std::string_view key_file_part(std::string_view key) {
  std::size_t slash = key.rfind('/');
  return slash == std::string_view::npos ? key : key.substr(slash + 1);
}

// Records that are regular files (links followed) and that the index does
// not know at their size. A known size is trusted even when its entry lacks
// a digest: that is what keeps a warm rescan from reading any file.
std::vector<FileToHash> files_to_hash(const std::vector<ScanRecord>& records,
                                      const ContentIndex& index) {
  std::vector<FileToHash> out;
  for (const ScanRecord& r : records) {
    auto known = index.find(r.key);
    if (known != index.end() && known->second.size == r.size) continue;
    auto info = file_info(r.path, Links::Follow);
    if (!info || !info->is_regular()) continue;
    out.push_back({r.key, r.path, r.size});
  }
  return out;
}

const MrFile* matching_file(const MrVersion& version, const std::string& sha1) {
  for (const MrFile& f : version.files) {
    auto digest = f.hashes.find("sha1");
    if (digest != f.hashes.end() && digest->second == sha1) return &f;
  }
  return nullptr;
}

ContentEntry modrinth_entry(const HashedFile& file, const MrVersion& version,
                            const MrProject* project, const std::string& kind) {
  ContentEntry e;
  e.project_id = version.project_id;
  e.version_id = version.id;
  e.title = project ? project->title : version.name;
  e.version_number = version.version_number;
  if (project) e.icon_url = project->icon_url;
  e.sha1 = file.sha1;
  if (const MrFile* f = matching_file(version, file.sha1)) {
    auto sha512 = f->hashes.find("sha512");
    if (sha512 != f->hashes.end()) e.sha512 = sha512->second;
    e.url = f->url;
  }
  e.size = file.size;
  e.project_type = kind;
  e.source = "modrinth";
  e.installed_at = unix_time_ms();
  return e;
}

ContentEntry local_entry(const std::filesystem::path& data_dir, const HashedFile& file,
                         std::string_view folder, const std::string& kind) {
  // Packs are not opened here: their pack.mcmeta belongs to the pack listing.
  ModMetadata meta =
      folder == "mods" ? read_mod_metadata(file.path, file.sha1, data_dir) : ModMetadata{};
  ContentEntry e;
  e.title = meta.name ? *meta.name : local_file_title(file.key);
  e.version_number = meta.version;
  e.local_icon = meta.local_icon;
  e.sha1 = file.sha1;
  e.size = file.size;
  e.project_type = kind;
  e.source = "local";
  e.installed_at = unix_time_ms();
  return e;
}

// Whether an entry's title and icon still wait for its project: its batch
// of projects could not be read when it was saved. An entry saved before
// entries told so, identified on Modrinth and without an icon, may hold the
// version's name as its title: its project is asked for once.
bool waits_for_project(const ContentEntry& e) {
  if (e.source != "modrinth" || !e.project_id) return false;
  return e.project_read ? !*e.project_read : !e.icon_url;
}

// The project ids of the folder's entries that wait for their project, for
// the files this scan does not hash anew.
std::set<std::string> projects_to_mend(const ContentIndex& index,
                                       const std::vector<ScanRecord>& records,
                                       const std::vector<FileToHash>& to_hash) {
  std::set<std::string_view> hashed;
  for (const FileToHash& f : to_hash) hashed.insert(f.key);
  std::set<std::string> ids;
  for (const ScanRecord& r : records) {
    auto known = index.find(r.key);
    if (known != index.end() && !hashed.contains(r.key) && waits_for_project(known->second))
      ids.insert(*known->second.project_id);
  }
  return ids;
}

// What this scan learnt from Modrinth: the entries it makes for the hashed
// files, in their order (a later file of the same key wins; none after a
// failed lookup, so that the files are looked up again by the next scan),
// and the projects asked for, when their answer could be read.
struct Identified {
  std::vector<std::pair<std::string, ContentEntry>> entries;
  std::set<std::string> asked;  // the projects asked for
  std::optional<std::map<std::string, MrProject>> projects;
};

Identified identify(const Core& core, const std::vector<HashedFile>& hashed,
                    std::string_view folder, std::set<std::string> project_ids) {
  Identified out;
  std::map<std::string, MrVersion> versions;
  if (!hashed.empty()) {
    std::vector<std::string> digests;
    digests.reserve(hashed.size());
    for (const HashedFile& h : hashed) digests.push_back(h.sha1);
    auto looked_up = lookup_versions_by_hash(core, digests);
    if (!looked_up) return out;
    versions = std::move(*looked_up);
  }
  for (const auto& [digest, version] : versions) project_ids.insert(version.project_id);
  out.asked = std::move(project_ids);
  if (!out.asked.empty())
    if (auto fetched = fetch_projects(core, {out.asked.begin(), out.asked.end()})) {
      out.projects.emplace();
      for (MrProject& p : *fetched) out.projects->emplace(p.id, std::move(p));
    }

  const std::string kind = content_kind_of_folder(folder);
  out.entries.reserve(hashed.size());
  for (const HashedFile& h : hashed) {
    auto version = versions.find(h.sha1);
    if (version == versions.end()) {
      out.entries.emplace_back(h.key, local_entry(core.data_dir, h, folder, kind));
      continue;
    }
    const MrProject* project = nullptr;
    if (out.projects)
      if (auto p = out.projects->find(version->second.project_id); p != out.projects->end())
        project = &p->second;
    ContentEntry entry = modrinth_entry(h, version->second, project, kind);
    entry.project_read = out.projects.has_value();
    out.entries.emplace_back(h.key, std::move(entry));
  }
  return out;
}

// The entries that waited for a project asked for, given the answer: a
// project in it gives its title and icon; one the answer did not hold keeps
// the version's name. Either way it waits no more.
void mend_from_projects(ContentIndex& index, std::string_view folder, const Identified& made) {
  const std::map<std::string, MrProject>& projects = *made.projects;
  const std::string prefix = std::string(folder) + "/";
  for (auto it = index.lower_bound(prefix); it != index.end() && it->first.starts_with(prefix);
       ++it) {
    ContentEntry& e = it->second;
    if (!waits_for_project(e) || !made.asked.contains(*e.project_id)) continue;
    if (auto p = projects.find(*e.project_id); p != projects.end()) {
      e.title = p->second.title;
      e.icon_url = p->second.icon_url;
    }
    e.project_read = true;
  }
}

void prune(ContentIndex& index, std::string_view folder, const std::vector<ScanRecord>& records) {
  const std::string prefix = std::string(folder) + "/";
  std::set<std::string_view> present;
  for (const ScanRecord& r : records) present.insert(r.key);
  for (auto it = index.lower_bound(prefix); it != index.end() && it->first.starts_with(prefix);) {
    if (present.contains(it->first))
      ++it;
    else
      it = index.erase(it);
  }
}

ContentFile row_of(const ScanRecord& r, const ContentIndex& index) {
  ContentFile row;
  row.key = r.key;
  row.file_name = r.file_name;
  row.enabled = r.enabled;
  row.size = r.size;
  row.modified = r.modified;
  row.source = "local";
  auto found = index.find(r.key);
  if (found != index.end()) {
    const ContentEntry& e = found->second;
    row.title = e.title;
    row.version = e.version_number;
    row.icon_url = e.icon_url;
    row.local_icon = e.local_icon;
    row.project_id = e.project_id;
    row.version_id = e.version_id;
    if (!e.source.empty()) row.source = e.source;
  }
  if (row.title.empty()) row.title = std::string(key_file_part(r.key));
  return row;
}

}  // namespace

std::vector<ScanRecord> list_scan_records(const fs::path& dir, std::string_view folder) {
  auto listing = list_dir(dir, Links::Follow);
  if (!listing) return {};
  const bool mods = folder == "mods";
  std::vector<ScanRecord> records;
  for (const DirEntry& entry : listing->entries) {
    std::string name = lossy_utf8(entry.name);
    std::string_view base = without_disabled(name);
    bool wanted = false;
    if (mods)
      wanted = entry.info.is_regular() && unicode_lower(base).ends_with(".jar");
    else
      wanted = entry.info.is_directory() || unicode_lower(base).ends_with(".zip");
    if (!wanted) continue;
    ScanRecord r;
    r.key = std::string(folder) + "/" + std::string(base);
    r.enabled = !name.ends_with(kDisabled);
    r.path = dir / entry.name;
    r.size = entry.info.is_regular() ? entry.info.size : 0;
    r.modified = entry.info.modified_ms();
    r.file_name = std::move(name);
    records.push_back(std::move(r));
  }
  return records;
}

std::vector<HashedFile> hash_content_files(const std::vector<FileToHash>& files) {
  std::vector<HashedFile> out;
  out.reserve(files.size());
  for (const FileToHash& f : files) {
    auto digest = sha1_file(f.path);
    if (!digest) continue;
    out.push_back({f.key, f.path, f.size, std::move(*digest)});
  }
  return out;
}

std::string local_file_title(std::string_view key) {
  std::string_view title = key_file_part(key);
  while (title.ends_with(".jar")) title.remove_suffix(4);
  while (title.ends_with(".zip")) title.remove_suffix(4);
  return std::string(title);
}

void sort_content_files(std::vector<ContentFile>& rows) {
  std::vector<std::string> lowered;
  lowered.reserve(rows.size());
  for (const ContentFile& r : rows) lowered.push_back(unicode_lower(r.title));
  std::vector<std::size_t> order(rows.size());
  std::iota(order.begin(), order.end(), 0);
  // std::string compares as unsigned bytes, a prefix first.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return lowered[a] < lowered[b]; });
  std::vector<ContentFile> sorted;
  sorted.reserve(rows.size());
  for (std::size_t k : order) sorted.push_back(std::move(rows[k]));
  rows = std::move(sorted);
}

Result<std::vector<ContentFile>> scan_content(const Core& core, ContentLocks& locks,
                                              const Instance& instance, std::string_view folder) {
  const fs::path dir = resolve_game_dir(core, instance) / std::string(folder);
  const std::vector<ScanRecord> records = list_scan_records(dir, folder);

  // This first look at the index only chooses what to hash; the lock is
  // taken later, so that hashing and Modrinth never hold up another writer.
  const ContentIndex known = load_content_index(core, instance.id);
  std::vector<FileToHash> to_hash = files_to_hash(records, known);
  std::set<std::string> mend = projects_to_mend(known, records, to_hash);
  std::vector<HashedFile> hashed;
  if (!to_hash.empty())
    hashed = TRY(core.app_handle.runtime->run_blocking(
        [files = std::move(to_hash)] { return hash_content_files(files); }));
  Identified made;
  if (!hashed.empty() || !mend.empty()) made = identify(core, hashed, folder, std::move(mend));

  std::vector<ContentFile> rows;
  {
    auto hold = hold_content_lock(locks, instance.id);
    ContentIndex index = load_content_index(core, instance.id);
    for (auto& [key, entry] : made.entries) index.insert_or_assign(key, std::move(entry));
    if (made.projects) mend_from_projects(index, folder, made);
    prune(index, folder, records);
    TRY(save_content_index(core, instance.id, index));
    rows.reserve(records.size());
    for (const ScanRecord& r : records) rows.push_back(row_of(r, index));
  }
  sort_content_files(rows);
  return rows;
}

}  // namespace quarn

namespace quarn {

namespace {

const std::vector<json::Field<ContentFile>>& content_row_fields() {
  static const std::vector<json::Field<ContentFile>> fields{
      json::field("key", &ContentFile::key),
      json::field("fileName", &ContentFile::file_name),
      json::field("enabled", &ContentFile::enabled),
      json::field("size", &ContentFile::size),
      json::field("title", &ContentFile::title),
      json::field("version", &ContentFile::version),
      json::field("iconUrl", &ContentFile::icon_url),
      json::field("localIcon", &ContentFile::local_icon),
      json::field("projectId", &ContentFile::project_id),
      json::field("versionId", &ContentFile::version_id),
      json::typed(json::field("source", &ContentFile::source),
                  json::ts_literals_of(kContentSources)),
      json::field("modified", &ContentFile::modified),
  };
  return fields;
}

}  // namespace

void write_node(json::Writer& w, const ContentFile& f) {
  json::write_record(w, f, content_row_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<ContentFile>) {
  return json::ts_record(ts, "ContentRow", content_row_fields());
}

}  // namespace quarn
