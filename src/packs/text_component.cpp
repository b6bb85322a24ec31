/*
 * Flattens a text component into one string by walking it depth first, with formatting codes
 * removed from each string as it is added. Codes are stripped per string, so a "§" at the end of
 * one never swallows the first character of the next.
 */
#include "packs/text_component.hpp"

#include "util/text.hpp"

namespace quarn {

namespace {

constexpr std::string_view kSection = "\u00a7";

void append_plain(const json::Value& v, std::string& out) {
  if (v.is_string()) {
    out += strip_formatting_codes(v.get_ref<const std::string&>());
  } else if (v.is_array()) {
    for (const json::Value& item : v) append_plain(item, out);
  } else if (v.is_object()) {
    if (auto text = v.find("text"); text != v.end() && text->is_string())
      out += strip_formatting_codes(text->get_ref<const std::string&>());
    // "extra" goes through the same walk, so nested arrays and objects come out in reading order.
    if (auto extra = v.find("extra"); extra != v.end()) append_plain(*extra, out);
  }
}

}  // namespace

std::string text_component_plain(const json::Value& component) {
  std::string out;
  append_plain(component, out);
  return out;
}

std::string strip_formatting_codes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i).starts_with(kSection)) {
      i += kSection.size();
      // Skips a whole UTF-8 character, not one byte, so no stray bytes stay behind: "§aHi" gives
      // "Hi".
      if (i < text.size()) i += utf8_step(text, i).length;
      continue;
    }
    const std::size_t n = utf8_step(text, i).length;
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace quarn
