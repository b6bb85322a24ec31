// The patch notes feed: the document's entries read leniently into cards,
// each card written for the UI, and the body path each card names checked
// before it is fetched.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/endpoints.hpp"
#include "net/url_parse.hpp"
#include "patch_notes/patch_note_body.hpp"
#include "patch_notes/patch_notes.hpp"
#include "support/record_checks.hpp"

namespace {

using namespace quarn;

// A path the check lets through may only reach the notes of the service.
void check_body_path(const Endpoint& service, const std::string& path) {
  if (!is_patch_note_path(path)) return;
  const std::string url = service.url("/v2/" + path);
  auto parsed = parse_url(url);
  if (!parsed) return;  // never fetched
  fuzz::expect(parsed->host == service.host, "a note body path reaches another host", url);
  fuzz::expect(parsed->path.starts_with("/v2/javaPatchNotes/"), "a note body path leaves the notes",
               url);
}

}  // namespace

extern "C" int fuzz_one(const uint8_t* data, size_t size) {
  static const Endpoint service = Endpoints::defaults().launcher_content;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_body_path(service, std::string(text));

  auto document = json::parse_value(text);
  if (!document) return 0;
  auto feed = notes_file_from_value(*document);
  if (!feed) return 0;
  for (const json::Value& entry : feed->entries) {
    const PatchNote note = patch_note_from_entry(entry, service);
    json::Writer w;
    write_patch_note(w, note);
    fuzz::expect(json::parse_document(w.str()).has_value(), "a card is not JSON", w.str());
    check_body_path(service, note.content_path);
  }
  return 0;
}
