#pragma once
// Absolute URLs typed or pasted by the player, read into their parts and
// written back in one normalised form.

#include <optional>
#include <string>
#include <string_view>

namespace quarn {

struct ParsedUrl {
  std::string scheme;  // lower case
  std::string host;    // ASCII letters in lower case; empty when the URL has none
  std::string path;    // as written: percent escapes are kept, "/" at least
  // The whole URL normalised: scheme and host in lower case, a default port
  // left out, dot segments resolved, spaces percent-encoded, "/" for an empty
  // path.
  std::string text;
};

// Nothing when the text is not an absolute URL. Schemes other than http and
// https parse too, as far as they name a host or path libcurl can read.
std::optional<ParsedUrl> parse_url(std::string_view text);

// The scheme the text starts with (a letter, then letters, digits, "+", "-"
// or ".", then ":"), in lower case; nothing when it starts with none. Tells a
// link of another kind ("mailto:…") from one that is not a link at all.
std::optional<std::string> url_scheme(std::string_view text);

}  // namespace quarn
