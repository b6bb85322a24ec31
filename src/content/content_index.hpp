#pragma once
// The content index of one instance: content.json in the instance folder
// (beside instance.json, not in the game folder), a map from content key to
// what is known of that file.
//
// A change is always load, change, save, with the instance's content lock
// held over the three (content_lock.hpp) and over nothing slow.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "content/content_entry.hpp"
#include "util/error.hpp"

namespace quarn {

struct Folders;

using ContentIndex = std::map<std::string, ContentEntry>;

// The program's own lists that grow with an instance (its content index, its
// trash) are records read up to 16 MiB, and may hold a value for every 16
// bytes of that: a content index of 20,000 entries writes some 300,000, past
// the budget of a document from outside.
inline constexpr std::size_t kListValueBudget = (std::size_t{16} << 20) / 16;

// <instance folder>/content.json; the id is not checked.
std::filesystem::path content_index_file(const Folders& folders, std::string_view id);

// The index, or an empty one when the file is missing, unreadable, not one
// JSON object of entries, or holds one bad entry; nothing is reported. A key
// given twice keeps its later entry. The id is used as given.
ContentIndex load_content_index(const Folders& folders, std::string_view id);

// Replaces content.json with the index (pretty, two spaces; `{}` when
// empty). A file that is there but does not read as an index is first kept
// aside as "content.json.corrupt-<ms>". An unchanged file is not rewritten.
// The index is found again from the files and Modrinth by the next scan, so
// it is written without the records' flush to disk.
Status save_content_index(const Folders& folders, std::string_view id, const ContentIndex& index);

// The text road reading of a whole content.json; exposed for its tests.
Result<ContentIndex> parse_content_index(std::string_view text);
std::string content_index_text(const ContentIndex& index);

}  // namespace quarn
