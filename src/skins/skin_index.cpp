/*
 * Keeps the skin library's index on disk and clears away pictures it doesn't name. Reading, saving
 * and clearing all judge the index with the same parser, but treat a bad one differently: loading
 * gives an empty list, saving first sets the file aside, and clearing removes nothing.
 */
#include "skins/skin_index.hpp"

#include <algorithm>
#include <set>

#include "platform/dir_listing.hpp"
#include "platform/folders.hpp"
#include "platform/fs.hpp"
#include "platform/keep_aside.hpp"
#include "util/json.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

using json::Field;
using json::Node;
using json::Road;

// One table for reading and writing, so a saved index can be read back. The flag makes each key
// required; an entry without one fails the whole index.
const std::vector<Field<SavedSkin>>& saved_skin_fields() {
  static const std::vector<Field<SavedSkin>> fields{
      json::field("id", &SavedSkin::id, true),
      json::field("name", &SavedSkin::name, true),
      json::field("model", &SavedSkin::model, true),
      json::field("addedAt", &SavedSkin::added_at, true),
  };
  return fields;
}

}  // namespace

// Found by the toolkit for the elements of the index.
json::ReadResult<SavedSkin> read_node(const Node& n, Road road, std::type_identity<SavedSkin>) {
  return json::read_record(n, road, "struct SavedSkin", SavedSkin{}, saved_skin_fields());
}

void write_node(json::Writer& w, const SavedSkin& s) {
  json::write_record(w, s, saved_skin_fields());
}

fs::path skins_dir(const fs::path& data_dir) {
  return data_dir / "skins";
}

fs::path skin_index_file(const fs::path& data_dir) {
  return skins_dir(data_dir) / "index.json";
}

bool is_skin_id(std::string_view id) {
  if (id.size() != 32) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Checks the id before it becomes part of a path, so a separator or ".." never reaches the file
// system.
std::optional<fs::path> skin_image_file(const fs::path& data_dir, std::string_view id) {
  if (!is_skin_id(id)) return std::nullopt;
  return skins_dir(data_dir) / (std::string(id) + ".png");
}

Result<std::vector<SavedSkin>> parse_skin_index(std::string_view text) {
  auto doc = json::parse_document(text);
  if (!doc) return fail(json::to_error(doc.error()));
  auto skins = json::read_as<std::vector<SavedSkin>>(*doc, Road::Text);
  if (!skins) return fail(json::to_error(skins.error()));
  return std::move(*skins);
}

std::string skin_index_text(const std::vector<SavedSkin>& skins) {
  json::Writer w(json::Writer::Style::Pretty);
  json::write_as(w, skins);
  return w.take();
}

std::vector<SavedSkin> load_skin_index(const fs::path& data_dir) {
  auto text = read_file(skin_index_file(data_dir));
  if (!text) return {};
  auto skins = parse_skin_index(*text);
  return skins ? std::move(*skins) : std::vector<SavedSkin>{};
}

Status save_skin_index(const fs::path& data_dir, const std::vector<SavedSkin>& skins) {
  const fs::path file = skin_index_file(data_dir);
  // Must come before the write, and TRY returns if it fails. The test is the parser
  // load_skin_index uses, so a file that was listed as empty because of its contents is also one
  // that gets copied.
  TRY(keep_unreadable_aside(
      file, [](std::string_view text) { return parse_skin_index(text).has_value(); }));
  return write_atomic(file, skin_index_text(skins), Durability::Record);
}

std::size_t remove_unlisted_skin_pictures(const fs::path& data_dir,
                                          std::chrono::system_clock::time_point before) {
  // Listed before the index is read: a row written between the two steps is then seen, and its
  // picture stays.
  auto listing = list_dir(skins_dir(data_dir), Links::NoFollow);
  if (!listing) return 0;
  const std::string index_name = skin_index_file(data_dir).filename();
  std::set<std::string> listed;
  auto text = read_file(skin_index_file(data_dir));
  if (text) {
    auto skins = parse_skin_index(*text);
    // A damaged index may have named any of the pictures, so nothing is removed.
    if (!skins) return 0;
    for (const SavedSkin& s : *skins) listed.insert(s.id);
  } else if (std::any_of(listing->entries.begin(), listing->entries.end(),
                         [&](const DirEntry& e) { return e.name == index_name; })) {
    return 0;  // there, but not readable
  }
  // In nanoseconds since the epoch, to be compared with the entries' modified_ns.
  const auto before_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(before.time_since_epoch()).count();
  // Only collected at first. The index copy that stops everything may come last in the listing,
  // after pictures that would otherwise already be gone.
  std::vector<fs::path> unlisted;
  for (const DirEntry& e : listing->entries) {
    if (e.name.starts_with(index_name + ".corrupt-")) return 0;
    constexpr std::string_view png = ".png";
    if (!e.name.ends_with(png) || !e.info.is_regular() || e.info.modified_ns >= before_ns) continue;
    const std::string id = e.name.substr(0, e.name.size() - png.size());
    // Both tests are needed: a "notes.png" that someone put here is not a skin id and stays,
    // although no row names it.
    if (is_skin_id(id) && !listed.contains(id)) unlisted.push_back(skins_dir(data_dir) / e.name);
  }
  std::size_t removed = 0;
  // Counts only removals that report true; one that fails is passed over and the rest go on.
  for (const fs::path& picture : unlisted)
    if (auto gone = remove_entry(picture); gone && *gone) ++removed;
  return removed;
}

}  // namespace quarn
