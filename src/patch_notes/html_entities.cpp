/*
 * Decodes a fixed set of HTML entities by running one replacement pass over the whole text for
 * each. Names match exactly, letter case included, and an entity outside the table stays as
 * written.
 */
#include "patch_notes/html_entities.hpp"

#include <array>
#include <utility>

namespace quarn {

namespace {

// "&amp;" must stay last: "&amp;lt;" then becomes "&lt;", while an earlier turn would let a later
// pass decode it again to "<".
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kEntities{{
    {"&nbsp;", " "},
    {"&lt;", "<"},
    {"&gt;", ">"},
    {"&quot;", "\""},
    {"&#39;", "'"},
    {"&#x27;", "'"},
    {"&rsquo;", "\u2019"},
    {"&lsquo;", "\u2018"},
    {"&ldquo;", "\u201C"},
    {"&rdquo;", "\u201D"},
    {"&mdash;", "\u2014"},
    {"&ndash;", "\u2013"},
    {"&amp;", "&"},
}};

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (std::size_t at; (at = text.find(from, pos)) != std::string_view::npos;
       pos = at + from.size()) {
    out.append(text.substr(pos, at - pos));
    out.append(to);
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace

std::string decode_entities(std::string_view text) {
  std::string out(text);
  for (const auto& [entity, replacement] : kEntities) out = replace_all(out, entity, replacement);
  return out;
}

}  // namespace quarn
