#pragma once
// What the player does to an instance's content files from the UI: switch
// one off and on, remove files to the trash, take one back, empty the trash,
// add files from the computer. Each runs on the thread that delivers
// synchronous commands and does its file work there; none looks at whether
// the game runs. The instance id comes from the UI and is checked by
// load_instance ("Invalid instance id", "Instance '{}' was not found or is
// damaged."), whose failure comes first.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace quarn {

struct ContentLocks;
struct Folders;

// Renames the key's file to its enabled name or to "{file}.disabled" beside
// it; nothing when it already is so. Both names taken: "Both {file} and
// {file}.disabled are in {folder}; remove one of them first.", and neither
// file is touched. The errors of resolve_content_key; Io for a failed
// rename. content.json is not touched.
Status set_content_enabled(const Folders& folders, std::string_view id, std::string_view key,
                           bool enabled);

// move_to_trash for each key in order, stopping at the first failure with
// its error: what was trashed before stays in the trash.
Status remove_content(const Folders& folders, ContentLocks& locks, std::string_view id,
                      const std::vector<std::string>& keys);

// Puts the trashed item back under its key, enabled or disabled as it was
// removed, with its entry back in content.json, and takes it off the list.
// "Item not found in trash"; "Invalid key" for an item whose key breaks the
// content-key rules or whose trash name is not one plain name; "A file named
// {file} already exists in {folder}." when the target is taken, also when
// it was taken only just before the move. Io for a failed move; a failed
// save of the index leaves the item listed. Holds the content lock.
Status restore_trash(const Folders& folders, ContentLocks& locks, std::string_view id,
                     std::string_view trash_name);

// Deletes the trash folder with everything in it; nothing when there is
// none. Io when that fails, part of it maybe gone. Holds the content lock.
Status empty_trash(const Folders& folders, ContentLocks& locks, std::string_view id);

// Copies each file into the kind's folder of the game folder (made first,
// even for no paths) under its own name, replacing a file of that name; a
// file that already is that one is counted without a copy. "Unsupported
// content type '{}'"; "{name} isn't a mod (.jar)." / "... a pack (.zip)."
// for a name that does not end so (in any letter case). A failed copy is Io
// and leaves no part of a file behind; what was copied before stays. A
// FIFO or device is refused without waiting on it. Returns the count.
Result<std::uint64_t> import_content_files(const Folders& folders, std::string_view id,
                                           std::string_view project_type,
                                           const std::vector<std::string>& paths);

}  // namespace quarn
