/*
 * Turns a feed entry's content path into text blocks: the path is checked, the document requested,
 * and the HTML in its body member handed to html_blocks.
 */
#include "patch_notes/patch_note_body.hpp"

#include <string>

#include "net/http.hpp"

namespace quarn {

bool is_patch_note_path(std::string_view content_path) {
  // The path goes into the request URL as it stands, so ".." is refused anywhere in it, even
  // inside a name such as "javaPatchNotes/a..b.json".
  return content_path.find("..") == std::string_view::npos &&
         content_path.starts_with("javaPatchNotes/") && content_path.ends_with(".json");
}

Result<std::vector<PatchNoteBlock>> fetch_patch_note_body(const HttpClient& client,
                                                          const Endpoint& service,
                                                          std::string_view content_path) {
  if (!is_patch_note_path(content_path)) return fail(Error::msg("Invalid patch note"));
  auto document = TRY(http_get(client, service.url("/v2/" + std::string(content_path))));
  if (!document.is_object()) return std::vector<PatchNoteBlock>{};
  auto body = document.find("body");
  if (body == document.end() || !body->is_string()) return std::vector<PatchNoteBlock>{};
  return html_blocks(body->get_ref<const std::string&>());
}

}  // namespace quarn
