#pragma once
// The trash of one instance: the folder .trash in the instance folder (beside
// content.json, not in the game folder) holding the removed content files and
// the list trash.json, newest first. A trashed file is named "{ms}_{file}":
// the removal's millisecond and the key's file part, without ".disabled".

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/content_entry.hpp"
#include "instances/record.hpp"
#include "util/error.hpp"
#include "util/json.hpp"
#include "util/keyed_locks.hpp"

namespace quarn {

struct ContentLocks;
struct Folders;

struct TrashItem {
  std::string trash_name;             // the file's name in the trash folder
  std::string key;                    // the content key the file had
  std::string title;                  // the entry's title when it had one, else the key's file part
  std::int64_t removed_at = 0;        // ms since the epoch
  std::optional<ContentEntry> entry;  // the record taken out of content.json
  bool was_enabled = false;

  bool operator==(const TrashItem&) const = default;
};

// All but `entry` are required; a repeated key is refused on the text road.
json::ReadResult<TrashItem> read_node(const json::Node& n, json::Road road,
                                      std::type_identity<TrashItem>);
void write_node(json::Writer& w, const TrashItem& item);
std::string ts_node(json::TsSink& ts, std::type_identity<TrashItem>);

// <instance folder>/.trash and its trash.json; the id is not checked.
std::filesystem::path trash_dir(const Folders& folders, std::string_view id);
std::filesystem::path trash_file(const Folders& folders, std::string_view id);

// The list in stored order, without the rows whose file is not in the trash
// folder; empty when trash.json is missing, unreadable or not one array of
// items. Never fails, reports nothing.
std::vector<TrashItem> read_trash(const Folders& folders, std::string_view id);

// Replaces trash.json with the list (pretty, two spaces; `[]` when empty),
// flushed as a record the player would lose, creating the folder when
// missing. A file that is there but does not read as a list is first kept
// aside as "trash.json.corrupt-<ms>"; without that copy nothing is written.
Status write_trash(const Folders& folders, std::string_view id, const std::vector<TrashItem>& list);

// The key's file (enabled or disabled) moved into the instance's trash, its
// entry taken out of content.json and listed at the front of trash.json. The
// row is written first, then the file moved, then the index saved, so a kill
// at any point leaves nothing in the trash that the list doesn't name. The
// errors of resolve_content_key come as they are; a failed folder creation,
// list write or move is Io and changes nothing (the row is taken back); a
// failed save of the index leaves the file trashed and listed, its entry
// still in content.json. A trash name already taken (two removals in one
// millisecond) moves on to the next free millisecond: no trashed file is
// ever replaced.
// Across file systems (a custom game folder on another drive) the file is
// copied and then removed (move_no_replace); a pack folder that could not be
// removed after its copy stays beside its whole copy in the trash, unlisted,
// with the error returned. Takes the instance's content lock; blocks on the
// disk.
Status move_to_trash(const Folders& folders, ContentLocks& locks, const Instance& instance,
                     std::string_view key);
// The same, for a caller that already holds the instance's content lock.
Status move_to_trash(const Folders& folders, const Instance& instance, std::string_view key,
                     const KeyedLocks::Hold& held_content_lock);

}  // namespace quarn
