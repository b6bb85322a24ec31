/*
 * Reads the patch notes feed in two stages of different strictness and writes the resulting cards
 * out. notes_file_from_value can refuse the document as a whole and is handed to get_json_cached
 * as its parser; patch_note_from_entry then turns each entry within the limit into a card and has
 * no error to return. One field table serves both write_record and ts_record, so the written cards
 * and their declared type name the same members.
 */
#include "patch_notes/patch_notes.hpp"

#include <algorithm>

#include "net/http.hpp"

namespace quarn {

namespace {

std::string text_member(const json::Value& entry, const char* key) {
  // A member of another type counts as missing: a version given as the number 1.21 yields empty
  // text, not "1.21".
  auto it = entry.find(key);
  return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

Result<NotesFile> notes_file_from_value(const json::Value& document) {
  static const std::vector<json::Field<NotesFile>> fields{
      json::field("entries", &NotesFile::entries, true),
  };
  auto read = json::read_record(json::from_value(document), json::Road::Value, "struct NotesFile",
                                NotesFile{}, fields);
  if (!read) return fail(json::to_error(read.error()));
  return std::move(*read);
}

// Not a field table: the feed is read leniently, member by member, where a
// table would refuse a member of the wrong type.
PatchNote patch_note_from_entry(const json::Value& entry, const Endpoint& service) {
  PatchNote note;
  if (!entry.is_object()) return note;
  note.id = text_member(entry, "id");
  note.title = text_member(entry, "title");
  note.version = text_member(entry, "version");
  note.kind = text_member(entry, "type");
  note.date = text_member(entry, "date");
  note.short_text = text_member(entry, "shortText");
  note.content_path = text_member(entry, "contentPath");
  auto image = entry.find("image");
  if (image != entry.end() && image->is_object()) {
    auto url = image->find("url");
    // The two texts are joined as they stand, with no slash added. Without a text url the image
    // stays unset rather than empty.
    if (url != image->end() && url->is_string())
      note.image = service.base() + url->get<std::string>();
  }
  return note;
}

namespace {

// The keys are those written out, not the feed's: what arrives as "type" leaves as "kind".
const std::vector<json::Field<PatchNote>>& patch_note_fields() {
  static const std::vector<json::Field<PatchNote>> fields{
      json::field("id", &PatchNote::id),
      json::field("title", &PatchNote::title),
      json::field("version", &PatchNote::version),
      json::field("kind", &PatchNote::kind),
      json::field("date", &PatchNote::date),
      json::field("shortText", &PatchNote::short_text),
      json::field("image", &PatchNote::image),
      json::field("contentPath", &PatchNote::content_path),
  };
  return fields;
}

}  // namespace

void write_patch_note(json::Writer& w, const PatchNote& note) {
  json::write_record(w, note, patch_note_fields());
}

void write_node(json::Writer& w, const PatchNote& note) {
  write_patch_note(w, note);
}

std::string ts_node(json::TsSink& ts, std::type_identity<PatchNote>) {
  return json::ts_record(ts, "PatchNote", patch_note_fields());
}

Result<std::vector<PatchNote>> fetch_patch_notes(const HttpClient& client, const Endpoint& service,
                                                 const std::filesystem::path& cache_file,
                                                 std::uint64_t limit) {
  // The limit plays no part here: the whole feed is parsed, and the cut comes afterwards.
  auto feed = TRY(get_json_cached(client, service.url("/v2/javaPatchNotes.json"), cache_file,
                                  notes_file_from_value));
  // The smaller value is picked in 64 bits before narrowing, so a huge limit can't wrap: 10 with 3
  // entries gives 3, and 0 gives an empty list.
  const std::size_t count = static_cast<std::size_t>(
      std::min<std::uint64_t>(limit, static_cast<std::uint64_t>(feed.entries.size())));
  std::vector<PatchNote> notes;
  notes.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    notes.push_back(patch_note_from_entry(feed.entries[i], service));
  return notes;
}

}  // namespace quarn
