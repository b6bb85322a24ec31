#pragma once
// The update check: which of an instance's installed Modrinth files of one
// kind have, on Modrinth, a latest version for the instance's game version
// and loader other than the one installed.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

struct ContentLocks;
struct Core;

// One file with a newer version, as check_updates replies.
struct ContentUpdate {
  std::string key;                             // the installed file's content key
  std::string project_id;                      // of the version Modrinth returned
  std::string title;                           // the index entry's
  std::optional<std::string> current_version;  // the index entry's versionNumber
  std::string new_version;                     // version_number of the returned version
  std::string version_id;                      // id of the returned version
  std::string project_type;                    // the kind asked for, as given

  bool operator==(const ContentUpdate&) const = default;
};

// Compact, all seven members in their order, an absent currentVersion as null.
void write_node(json::Writer& w, const ContentUpdate& u);
std::string ts_node(json::TsSink& ts, std::type_identity<ContentUpdate>);

// Loads the instance ("Invalid instance id", "Instance '{}' was not found or
// is damaged."), finds the kind's folder ("Unsupported content type '{}'"),
// scans it (its rows dropped; its failures are this call's), then asks
// Modrinth once for the latest version of every index entry of that folder
// whose source is "modrinth" and which has a SHA-1; none: no request and no
// rows. A row for each such entry whose digest Modrinth answered with a
// version other than the entry's versionId (or the entry has none), sorted
// stably by the title's bytes. The request fails as latest_versions_by_hash
// (version_files.hpp). Writes nothing but what the scan writes; holds no
// lock over the scan or the request. Call on a worker thread.
Result<std::vector<ContentUpdate>> check_updates(const Core& core, ContentLocks& locks,
                                                 std::string_view id,
                                                 std::string_view project_type);

}  // namespace quarn
