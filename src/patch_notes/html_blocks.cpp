/*
 * Turns HTML into a flat list of text blocks in a single scan for "<" and ">". Text between tags
 * piles up in a buffer, and a block tag closes that buffer as one block and sets the kind of the
 * next. Entities are decoded only when a block is closed, after its tags were cut out, so
 * "&lt;b&gt;" ends up as the visible text "<b>" and is never taken for a tag. For example,
 * "<h2>New</h2><li>A &amp; B</li>" gives "h" with "New", then "li" with "A & B".
 */
#include "patch_notes/html_blocks.hpp"

#include <algorithm>
#include <array>

#include "patch_notes/html_entities.hpp"
#include "util/text.hpp"

namespace quarn {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool is_block_tag(std::string_view name) {
  static constexpr std::array<std::string_view, 12> kBlockTags{"p",  "h1", "h2", "h3", "h4", "h5",
                                                               "h6", "li", "br", "ul", "ol", "div"};
  return std::find(kBlockTags.begin(), kBlockTags.end(), name) != kBlockTags.end();
}

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The first `needle` (lower case) at or after `from`, ignoring letter case.
std::size_t find_ignoring_case(std::string_view hay, std::string_view needle, std::size_t from) {
  // The bound is written as a sum because subtracting a longer needle from the unsigned length
  // would wrap around.
  for (std::size_t at = from; at + needle.size() <= hay.size(); ++at)
    if (ascii_iequals(hay.substr(at, needle.size()), needle)) return at;
  return npos;
}

// Expects a valid sequence of `length` bytes, as utf8_step reports it, and checks nothing itself.
// The bytes C2 A0 give 2 << 6 | 0x20, which is 0xA0, the no-break space.
char32_t code_point(std::string_view bytes, std::size_t at, std::size_t length) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
  switch (length) {
    case 1:
      return byte(0);
    case 2:
      return (char32_t{byte(0)} & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
      return (char32_t{byte(0)} & 0x0F) << 12 | (char32_t{byte(1)} & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
      return (char32_t{byte(0)} & 0x07) << 18 | (char32_t{byte(1)} & 0x3F) << 12 |
             (char32_t{byte(2)} & 0x3F) << 6 | (byte(3) & 0x3F);
  }
}

// The pieces between runs of Unicode white space, joined by single blanks.
std::string collapse_white_space(std::string_view text) {
  std::string out;
  bool gap = false;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Step step = utf8_step(text, i);
    if (step.valid && is_unicode_ws(code_point(text, i, step.length))) {
      // The blank is only noted here and written once another character follows, so white space at
      // either end leaves nothing: " a \n b " gives "a b".
      gap = true;
    } else {
      if (gap && !out.empty()) out += ' ';
      gap = false;
      out.append(text.substr(i, step.length));
    }
    i += step.length;
  }
  return out;
}

// Holds the text of the open block and the kind it will get. `kind_` only ever views string
// literals, so it can't outlive its text.
class Walk {
 public:
  void add_text(std::string_view text) { buffer_.append(text); }

  void flush() {
    // Collapsing comes after decoding so that white space from "&nbsp;" is folded too; a paragraph
    // holding nothing else gives no block.
    std::string text = collapse_white_space(decode_entities(trim_unicode_ws(buffer_)));
    if (!text.empty()) blocks_.push_back({std::string(kind_), std::move(text)});
    buffer_.clear();
  }

  void block_tag(std::string_view name, bool closing) {
    // Has to come before the kind changes, since the gathered text belongs to the previous kind.
    flush();
    if (closing)
      kind_ = "p";
    else if (name.front() == 'h')
      kind_ = "h";
    else if (name == "li")
      kind_ = "li";
    else
      kind_ = "p";
  }

  std::vector<PatchNoteBlock> take() { return std::move(blocks_); }

 private:
  std::vector<PatchNoteBlock> blocks_;
  std::string_view kind_ = "p";
  std::string buffer_;
};

struct Tag {
  bool closing = false;
  std::string name;
};

// The text between "<" and ">": trimmed and lower-cased, a closing tag when
// it begins with "/", its name the letters and digits after the slashes (so a
// comment or "</>" has an empty name).
Tag read_tag(std::string_view inner) {
  const std::string text = ascii_lower(trim_unicode_ws(inner));
  Tag tag;
  tag.closing = !text.empty() && text.front() == '/';
  std::size_t at = text.find_first_not_of('/');
  // Stops at the first other character, which cuts off attributes and a trailing slash: "br/" and
  // "p class=x" give "br" and "p".
  while (at != std::string::npos && at < text.size() && is_ascii_alnum(text[at]))
    tag.name += text[at++];
  return tag;
}

}  // namespace

std::vector<PatchNoteBlock> html_blocks(std::string_view html) {
  Walk walk;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t open = html.find('<', pos);
    if (open == npos) {
      walk.add_text(html.substr(pos));
      break;
    }
    walk.add_text(html.substr(pos, open - pos));
    const std::size_t close = html.find('>', open + 1);
    if (close == npos) {
      walk.add_text(html.substr(open));
      break;
    }
    const Tag tag = read_tag(html.substr(open + 1, close - open - 1));
    pos = close + 1;
    if (!tag.closing && (tag.name == "script" || tag.name == "style")) {
      // Jumps past the element without a flush, so the text before and after it joins in one
      // block. Tags inside a script are never looked at.
      const std::size_t end = find_ignoring_case(html, "</" + tag.name, pos);
      const std::size_t end_close = end == npos ? npos : html.find('>', end);
      pos = end_close == npos ? html.size() : end_close + 1;
    } else if (is_block_tag(tag.name)) {
      walk.block_tag(tag.name, tag.closing);
    }
  }
  // The last block has no tag after it to close it, so it is closed here before the blocks are
  // moved out.
  walk.flush();
  return walk.take();
}

namespace {

const std::vector<json::Field<PatchNoteBlock>>& block_fields() {
  static const std::vector<json::Field<PatchNoteBlock>> fields{
      json::typed(json::field("kind", &PatchNoteBlock::kind), json::ts_literals({"p", "h", "li"})),
      json::field("text", &PatchNoteBlock::text),
  };
  return fields;
}

}  // namespace

void write_node(json::Writer& w, const PatchNoteBlock& v) {
  json::write_record(w, v, block_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<PatchNoteBlock>) {
  return json::ts_record(ts, "PatchNoteBlock", block_fields());
}

}  // namespace quarn
