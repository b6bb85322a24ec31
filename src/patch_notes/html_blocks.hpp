#pragma once
// A patch note's HTML flattened into plain-text blocks that the web UI lays
// out itself: no markup, image or link of the note ever reaches the page.

#include <string>
#include <string_view>
#include <vector>

#include "util/json.hpp"

namespace quarn {

struct PatchNoteBlock {
  std::string kind;  // "p", "h" or "li"
  std::string text;  // never empty; entities decoded, white space collapsed
};
void write_node(json::Writer& w, const PatchNoteBlock& v);
std::string ts_node(json::TsSink& ts, std::type_identity<PatchNoteBlock>);

// One forward pass over `html`. Block tags (p, h1-h6, li, br, ul, ol, div,
// opening or closing) end the text gathered so far as a block of the kind
// then current and choose the next kind; script and style elements are
// skipped whole (to the end of the text when unclosed); every other tag is
// dropped and its text kept. Malformed HTML is never an error: a "<" without
// its ">" is kept as text.
std::vector<PatchNoteBlock> html_blocks(std::string_view html);

}  // namespace quarn
