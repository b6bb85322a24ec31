#pragma once
// skins/index.json in the app data folder: the library's entries, newest
// first, beside their images skins/{id}.png. Nothing is held in memory; every
// caller reads the file anew.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace quarn {

struct SavedSkin {
  std::string id;  // 32 lower-case hex digits, also the image's name
  std::string name;
  std::string model;          // "slim" or "classic" when we wrote it; carried as read
  std::int64_t added_at = 0;  // ms since the Unix epoch
  bool operator==(const SavedSkin&) const = default;
};

std::filesystem::path skins_dir(const std::filesystem::path& data_dir);
std::filesystem::path skin_index_file(const std::filesystem::path& data_dir);

// 32 lower-case hex digits: the only ids that name a file.
bool is_skin_id(std::string_view id);
// skins/{id}.png, or nullopt when the id is not a skin id (a hand-edited
// entry such as "../x" names no file at all).
std::optional<std::filesystem::path> skin_image_file(const std::filesystem::path& data_dir,
                                                     std::string_view id);

// The file's text: an array of entries, each with all four keys, the right
// types and no key twice; unknown keys are dropped. A Json error otherwise.
Result<std::vector<SavedSkin>> parse_skin_index(std::string_view text);
// Pretty JSON as the file holds it ("[]" when empty, no line break at the end).
std::string skin_index_text(const std::vector<SavedSkin>& skins);

// The entries; a missing, unreadable or damaged file is an empty library.
// Never fails and never writes.
std::vector<SavedSkin> load_skin_index(const std::filesystem::path& data_dir);

// Replaces the index, flushed to the disk, making the skins folder when it is
// missing. A file that is there but unreadable (listed as empty, so the
// write would lose its entries) is first copied to
// "index.json.corrupt-<ms>" beside it; when that copy can't be made nothing
// is written. Io on failure, the old file left as it was. The caller holds
// the library's lock around its read, change and this write.
Status save_skin_index(const std::filesystem::path& data_dir, const std::vector<SavedSkin>& skins);

// What an add killed between its picture and its row left: the pictures
// ({id}.png, regular files) that no row of a readable index names and that
// were last written before `before` (a time of file_clock_now()) go. A
// missing index names no picture; an unreadable one, or a copy of one kept
// aside, may name any, and then every picture stays. Returns how many went;
// never fails. Blocks on the disk for one listing of the skins folder.
std::size_t remove_unlisted_skin_pictures(const std::filesystem::path& data_dir,
                                          std::chrono::system_clock::time_point before);

}  // namespace quarn
