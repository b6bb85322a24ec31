// A note's HTML flattened into blocks, and the entity table.

#include <gtest/gtest.h>

#include "patch_notes/html_blocks.hpp"
#include "patch_notes/html_entities.hpp"

namespace quarn {
namespace {

std::string shown(const std::vector<PatchNoteBlock>& blocks) {
  std::string out;
  for (const auto& b : blocks) out += (out.empty() ? "" : " | ") + b.kind + ":" + b.text;
  return out;
}

TEST(PatchNoteHtml, Blocks) {
  struct Case {
    const char* html;
    const char* blocks;
  } cases[] = {
      {"<h2>Title</h2><p>Body</p>", "h:Title | p:Body"},
      // The text after a list, before the next block tag, is a paragraph.
      {"<ul><li>One</li><li>Two</li></ul>tail<p>x", "li:One | li:Two | p:tail | p:x"},
      {"<H3 class=\"a\">Up</H3><LI>Item", "h:Up | li:Item"},
      {"<h1>Head text<div>in div", "h:Head text | p:in div"},
      {"a<br>b<br/>c", "p:a | p:b | p:c"},
      // Inline markup, comments and unknown tags disappear; their text stays.
      {"<p>See <a href=\"x\">the <em>wiki</em></a><!-- note -->!</p>", "p:See the wiki!"},
      {"<p>a</p></script>b<h7>c</h7>", "p:a | p:bc"},
      {"<p> \t\n a &nbsp;&nbsp; b \u00a0 c </p><p>  &nbsp; </p><p></p>", "p:a b c"},
      {"<p>x<script>var s = '<p>no</p>';</SCRIPT >y</p>", "p:xy"},
      {"<p>x<style>p { }</style>y", "p:xy"},
      {"<p>kept<script>everything after it is gone<p>gone", "p:kept"},
      {"<p>kept<script>no end tag > still<p>gone", "p:kept"},
      // An unclosed "<": the text before it once, then the rest as text.
      {"<p>before <b broken", "p:before <b broken"},
      // A ">" in an attribute ends the tag there.
      {"<p title=\"a>b\">text", "p:b\">text"},
      // Entities are decoded after the tags are gone.
      {"<p>&lt;h1&gt;not a tag&lt;/h1&gt;</p>", "p:<h1>not a tag</h1>"},
      {"plain", "p:plain"},
      {"", ""},
      {"   ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(html_blocks(c.html)), c.blocks) << c.html;
}

TEST(PatchNoteHtml, EntitiesInTableOrderAmpLast) {
  struct Case {
    const char* text;
    const char* decoded;
  } cases[] = {
      {"&lt;&gt;&quot;&#39;&#x27;", "<>\"''"},
      {"&lsquo;a&rsquo; &ldquo;b&rdquo; c&mdash;d&ndash;e",
       "\u2018a\u2019 \u201cb\u201d c\u2014d\u2013e"},
      {"x&nbsp;y", "x y"},
      {"&amp;lt;", "&lt;"},
      {"&amp;amp;", "&amp;"},
      {"&copy; &#169; &#x2019; &AMP; &eacute;", "&copy; &#169; &#x2019; &AMP; &eacute;"},
      {"a & b &amp c", "a & b &amp c"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_entities(c.text), c.decoded) << c.text;
}

}  // namespace
}  // namespace quarn
