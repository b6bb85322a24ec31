#pragma once
// The game's patch notes feed from the vendor's launcher-content service,
// with the last good feed kept as a cache for starts without a network.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "net/endpoints.hpp"
#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

class HttpClient;

// The feed document (an object, or a one-element array): only `entries`,
// whatever each entry holds.
struct NotesFile {
  std::vector<json::Value> entries;
};
Result<NotesFile> notes_file_from_value(const json::Value& document);

// One card of the home page.
struct PatchNote {
  std::string id;
  std::string title;
  std::string version;
  std::string kind;  // the entry's `type`
  std::string date;  // as the feed writes it
  std::string short_text;
  std::optional<std::string> image;  // the service's origin followed by the image's url
  std::string content_path;          // for patch_note_body
};
// Leniently: a member that is missing or not a text gives empty text, and an
// entry that isn't an object gives a row of empty texts.
PatchNote patch_note_from_entry(const json::Value& entry, const Endpoint& service);
void write_patch_note(json::Writer& w, const PatchNote& note);
void write_node(json::Writer& w, const PatchNote& note);
std::string ts_node(json::TsSink& ts, std::type_identity<PatchNote>);

// The first `limit` entries of the feed, in feed order. The service is asked
// every time; `cache_file` is replaced only by a fetched feed of the
// NotesFile shape (a feed of another shape fails with the JSON error and
// leaves the last good one there), and answers when the fetch fails. With no
// cache, or one that doesn't read, the fetch's own error is returned.
// Blocks on the network.
Result<std::vector<PatchNote>> fetch_patch_notes(const HttpClient& client, const Endpoint& service,
                                                 const std::filesystem::path& cache_file,
                                                 std::uint64_t limit);

}  // namespace quarn
