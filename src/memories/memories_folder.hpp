#pragma once
// The memories folder: each memory is "{id}.json" with up to three media
// files beside it ("{id}.jpg", "{id}.thumb.jpg", "{id}.mp4"). The folder is its
// own index; every listing reads every record. None of these takes a lock:
// a record is replaced whole by a rename, so a reader sees the old or the
// new one. Any thread may call them; they block on the disk.

#include <filesystem>
#include <string_view>
#include <vector>

#include "memories/memory.hpp"
#include "util/error.hpp"

namespace quarn {

struct Folders;

// game_data_dir(folders) / "memories", read from the settings on every call so
// a changed game data folder takes effect at once. Never creates it.
std::filesystem::path memories_dir(const Folders& folders);

// 1 to 40 ASCII letters, digits and "-"; anything else fails with Msg
// "That memory doesn't exist.", so an id from the web UI never names a file
// outside the folder.
Status check_memory_id(std::string_view id);

// Writes the file form to "{id}.json" of `folder` (made when missing),
// flushed to the disk; the id is the record's own and is not checked. Io
// from the write, the old record left whole.
Status write_memory(const std::filesystem::path& folder, const Memory& m);

// The media fields from the files named by the memory's own id: `image` and
// `thumb` when their files are there (`thumb` falls back to `image`), `clip`
// and `clipBytes` when the clip is there and not empty. Never fails.
Memory attach_memory_media(const std::filesystem::path& folder, Memory m);

// The record of `id` with its media. A bad id, a record that can't be read
// or decoded for whatever cause, or one whose own id is not `id`, is Msg
// "That memory doesn't exist.".
Result<Memory> find_memory(const std::filesystem::path& folder, std::string_view id);

// Every readable record of the folder with its media, newest `at` first;
// equal `at` keep the folder's listing order. Only "{stem}.json" names count
// (lower case, stem not empty, not "sightings.json"), and only records whose
// id is that stem. A folder that can't be listed gives an empty list; a
// damaged record is passed over silently while its files stay.
std::vector<Memory> list_memory_records(const std::filesystem::path& folder);

// Removes the clip, the picture, the thumbnail and the record, in that order,
// after check_memory_id. A missing file is passed over; any other failure
// stops there as Io, the later files (the record last) left in place.
Status delete_memory_files(const std::filesystem::path& folder, std::string_view id);
// Removes only the clip, as above.
Status delete_memory_clip_file(const std::filesystem::path& folder, std::string_view id);

}  // namespace quarn
