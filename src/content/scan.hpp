#pragma once
// The content scan: what lies in one content folder of an instance and what
// each file is. New files and files whose size changed are hashed and
// identified on Modrinth by their SHA-1; mods Modrinth does not know are
// described by their own metadata; the instance's content.json is brought up
// to date for that folder; the rows come back sorted by title.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

struct ContentLocks;
struct Core;
struct Instance;

// One folder entry the scan accepts.
struct ScanRecord {
  std::string key;        // "{folder}/{name without every trailing .disabled}"
  std::string file_name;  // as on disk, made valid UTF-8
  std::filesystem::path path;
  std::uint64_t size = 0;     // 0 for a folder or a link
  std::int64_t modified = 0;  // ms since the epoch, truncated; 0 before 1970
  bool enabled = true;        // the name does not end in ".disabled"
};

// A file to hash, and what hashing it gave.
struct FileToHash {
  std::string key;
  std::filesystem::path path;
  std::uint64_t size = 0;
};
struct HashedFile {
  std::string key;
  std::filesystem::path path;
  std::uint64_t size = 0;
  std::string sha1;  // 40 lower-case hex digits
};

// One row of the scan's result.
struct ContentFile {
  std::string key;
  std::string file_name;
  bool enabled = true;
  std::uint64_t size = 0;
  std::string title;  // the entry's title, else the key's file part
  std::optional<std::string> version;
  std::optional<std::string> icon_url;
  std::optional<std::string> local_icon;
  std::optional<std::string> project_id;
  std::optional<std::string> version_id;
  std::string source;  // the entry's, else "local"
  std::int64_t modified = 0;

  bool operator==(const ContentFile&) const = default;
};

// A row as the web UI lists it (ContentRow): all twelve members in their
// order, absent ones as null.
void write_node(json::Writer& w, const ContentFile& f);
std::string ts_node(json::TsSink& ts, std::type_identity<ContentFile>);

// The entries of `dir` that the folder `folder` takes, in the listing's
// order: in "mods" regular files whose name (without ".disabled", lower
// cased) ends in ".jar"; elsewhere real folders (not links) and entries
// whose name ends in ".zip". A folder that can't be listed lists nothing.
std::vector<ScanRecord> list_scan_records(const std::filesystem::path& dir,
                                          std::string_view folder);

// The SHA-1 of each file, in order; a file that can't be read is left out.
// Blocking: reads every byte.
std::vector<HashedFile> hash_content_files(const std::vector<FileToHash>& files);

// The key's file part without every trailing ".jar", then every trailing
// ".zip" (letter case kept); may be empty.
std::string local_file_title(std::string_view key);

// Sorts stably by the Unicode lower case of the title, bytewise.
void sort_content_files(std::vector<ContentFile>& rows);

// Scans the folder `folder` ("mods", "resourcepacks", "shaderpacks") of the
// instance's game folder. Only files new to the index or whose size changed
// are hashed (one job on the blocking pool), and only then is Modrinth asked,
// in one lookup and the project fetch; every Modrinth failure is dropped
// (after a failed lookup no new entry is made). An entry saved while its
// project could not be read (and one saved before entries told so that has
// no icon) has its project asked for by the next scan, in the same fetch,
// and takes its title and icon from it; a readable answer without it leaves
// it as it is, for good. Nothing waiting and nothing to hash: nothing is
// asked. The instance's content lock
// is held over re-loading the index, adding this scan's entries, pruning
// the folder's entries whose file is gone, saving and reading the rows back,
// never over hashing or a request. Fails with the blocking job's failure (a
// Msg) or the save's error. Call on a worker thread; blocks on the disk and
// the network.
Result<std::vector<ContentFile>> scan_content(const Core& core, ContentLocks& locks,
                                              const Instance& instance, std::string_view folder);

}  // namespace quarn
