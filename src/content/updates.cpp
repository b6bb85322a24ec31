/*
 * Compares the installed Modrinth files of one content folder with the latest versions Modrinth
 * offers. The scan runs first and updates the index on disk; the index is then loaded, narrowed to
 * the entries that can be looked up, and their digests go out in one request. The answer is joined
 * back to the entries by digest, so the index must stay alive and unchanged until the rows are
 * built.
 */
#include "content/updates.hpp"

#include <algorithm>

#include "content/content_index.hpp"
#include "content/content_key.hpp"
#include "content/scan.hpp"
#include "instances/store.hpp"
#include "modrinth/loaders_for.hpp"
#include "modrinth/version_files.hpp"
#include "state/core.hpp"

namespace quarn {

namespace {

const std::vector<json::Field<ContentUpdate>>& update_fields() {
  static const std::vector<json::Field<ContentUpdate>> fields{
      json::field("key", &ContentUpdate::key, true),
      json::field("projectId", &ContentUpdate::project_id, true),
      json::field("title", &ContentUpdate::title, true),
      json::field("currentVersion", &ContentUpdate::current_version),
      json::field("newVersion", &ContentUpdate::new_version, true),
      json::field("versionId", &ContentUpdate::version_id, true),
      json::field("projectType", &ContentUpdate::project_type, true),
  };
  return fields;
}

// Points into the ContentIndex given to update_candidates, so it must not outlive that index.
struct Candidate {
  std::string key;
  const ContentEntry* entry;
};

std::vector<Candidate> update_candidates(const ContentIndex& index, std::string_view folder) {
  // The slash ends the folder name: "mods/" takes "mods/a.jar" but not "mods2/a.jar".
  const std::string prefix = std::string(folder) + "/";
  std::vector<Candidate> out;
  for (const auto& [key, entry] : index)
    if (key.starts_with(prefix) && entry.source == "modrinth" && entry.sha1)
      out.push_back({key, &entry});
  return out;
}

}  // namespace

void write_node(json::Writer& w, const ContentUpdate& u) {
  json::write_record(w, u, update_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<ContentUpdate>) {
  return json::ts_record(ts, "ContentUpdate", update_fields());
}

Result<std::vector<ContentUpdate>> check_updates(const Core& core, ContentLocks& locks,
                                                 std::string_view id,
                                                 std::string_view project_type) {
  auto instance = TRY(load_instance(core, id));
  auto folder = TRY(content_folder(project_type));
  // Must come before the index is loaded: a file added since the last scan gets its digest and
  // entry here.
  TRY(scan_content(core, locks, instance, folder));
  const ContentIndex index = load_content_index(core, id);
  const auto candidates = update_candidates(index, folder);
  if (candidates.empty()) return std::vector<ContentUpdate>{};

  std::vector<std::string> hashes;
  hashes.reserve(candidates.size());
  for (const Candidate& c : candidates) hashes.push_back(*c.entry->sha1);
  const auto loaders = modrinth_loaders_for(project_type, instance.loader);
  auto latest = TRY(latest_versions_by_hash(core, hashes, instance.game_version, loaders));

  std::vector<ContentUpdate> rows;
  // Walks the candidates, not the answer, so two files with the same digest each get a row.
  for (const Candidate& c : candidates) {
    auto found = latest.find(*c.entry->sha1);
    if (found == latest.end()) continue;
    const MrVersion& v = found->second;
    // An absent version_id equals no id, so such an entry gets a row too.
    if (c.entry->version_id == v.id) continue;
    rows.push_back({c.key, v.project_id, c.entry->title, c.entry->version_number, v.version_number,
                    v.id, std::string(project_type)});
  }
  // std::string compares as unsigned bytes, which is UTF-8's code point order.
  std::stable_sort(rows.begin(), rows.end(), [](const ContentUpdate& a, const ContentUpdate& b) {
    // Upper case sorts before lower: "Zoom" comes before "apple".
    return a.title < b.title;
  });
  return rows;
}

}  // namespace quarn
