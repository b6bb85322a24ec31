// A patch note's HTML body flattened into text blocks, with its entities.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "patch_notes/html_blocks.hpp"
#include "patch_notes/html_entities.hpp"
#include "support/record_checks.hpp"
#include "util/text.hpp"

// Holds the entity decoder and the block splitter to rules that apply to any input, so no expected
// output is needed. Both start from the same raw bytes; neither works on the other's result.
extern "C" int fuzz_one(const uint8_t* data, size_t size) {
  using namespace quarn;
  const std::string_view html(reinterpret_cast<const char*>(data), size);
  // The input can be any bytes, so the UTF-8 checks below apply only if it was valid to begin
  // with.
  const bool valid = is_valid_utf8(html);

  const std::string decoded = decode_entities(html);
  // Every entity of the table is longer than what it stands for.
  fuzz::expect(decoded.size() <= html.size(), "decoding entities grew the text");
  if (html.find('&') == std::string_view::npos)
    fuzz::expect(decoded == html, "a text without entities changed");
  if (valid) fuzz::expect(is_valid_utf8(decoded), "decoding entities broke UTF-8");

  std::size_t total = 0;
  for (const PatchNoteBlock& block : html_blocks(html)) {
    fuzz::expect(block.kind == "p" || block.kind == "h" || block.kind == "li",
                 "a block of an unknown kind", block.kind);
    fuzz::expect(!block.text.empty(), "an empty block");
    fuzz::expect(trim_unicode_ws(block.text) == block.text, "a block keeps white space at an end",
                 block.text);
    fuzz::expect(block.text.find("  ") == std::string::npos, "a block keeps a run of blanks",
                 block.text);
    if (valid) fuzz::expect(is_valid_utf8(block.text), "a block of invalid UTF-8", block.text);
    total += block.text.size();
  }
  // Trips when text is repeated across blocks until it outgrows the markup: "<p>ab</p>" is 9 bytes
  // and accounts for 2 of text.
  fuzz::expect(total <= html.size(), "the blocks hold more text than the note");
  return 0;
}
