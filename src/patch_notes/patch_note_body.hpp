#pragma once
// The body of one patch note, fetched from the launcher-content service and
// flattened into text blocks. No cache: a body is read when a card is opened.

#include <string_view>
#include <vector>

#include "net/endpoints.hpp"
#include "patch_notes/html_blocks.hpp"
#include "util/error.hpp"

namespace quarn {

class HttpClient;

// Whether `content_path` names a note as the feed does: under
// "javaPatchNotes/", ending in ".json", without "..".
bool is_patch_note_path(std::string_view content_path);

// The blocks of the note's `body` HTML (none when the document has no text
// `body`). Fails with "Invalid patch note" for a path is_patch_note_path
// refuses, before any request, else with http_get's error.
// Blocks on the network.
Result<std::vector<PatchNoteBlock>> fetch_patch_note_body(const HttpClient& client,
                                                          const Endpoint& service,
                                                          std::string_view content_path);

}  // namespace quarn
