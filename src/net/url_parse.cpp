/*
 * Lets libcurl split and normalise a URL, then copies the parts out of its handle. The handle is
 * freed on every return path by its owning pointer. The scheme reader works on the text alone and
 * needs no handle.
 */
#include "net/url_parse.hpp"

#include <curl/curl.h>

#include <memory>

#include "util/text.hpp"

namespace quarn {

namespace {

struct UrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlFree>;

// libcurl allocates the part, so it is copied and then released with curl_free. A part the URL
// lacks gives nothing.
std::optional<std::string> get_part(CURLU* u, CURLUPart part, unsigned flags = 0) {
  char* out = nullptr;
  if (curl_url_get(u, part, &out, flags) != CURLUE_OK) return std::nullopt;
  std::string text(out);
  curl_free(out);
  return text;
}

bool is_alpha(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::optional<ParsedUrl> parse_url(std::string_view text) {
  UrlHandle u(curl_url());
  if (!u) return std::nullopt;
  // curl_url_set reads a C string: an embedded NUL would cut the text short.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string input(text);
  if (curl_url_set(u.get(), CURLUPART_URL, input.c_str(),
                   CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE) != CURLUE_OK)
    return std::nullopt;
  ParsedUrl url;
  auto scheme = get_part(u.get(), CURLUPART_SCHEME);
  if (!scheme) return std::nullopt;
  url.scheme = ascii_lower(*scheme);
  if (auto host = get_part(u.get(), CURLUPART_HOST)) {
    url.host = ascii_lower(*host);
    // The lowered host goes back into the handle before the whole URL is read below; otherwise
    // `text` would keep the host's old capitals.
    if (url.host != *host &&
        curl_url_set(u.get(), CURLUPART_HOST, url.host.c_str(), 0) != CURLUE_OK)
      return std::nullopt;
  }
  auto path = get_part(u.get(), CURLUPART_PATH);
  auto whole = get_part(u.get(), CURLUPART_URL, CURLU_NO_DEFAULT_PORT);
  if (!path || !whole) return std::nullopt;
  url.path = std::move(*path);
  url.text = std::move(*whole);
  return url;
}

std::optional<std::string> url_scheme(std::string_view text) {
  const auto colon = text.find(':');
  // Ruling out a colon at 0 also ensures that text[0] exists. "Mailto:x" gives "mailto"; "a b:c"
  // gives nothing, for its space.
  if (colon == std::string_view::npos || colon == 0 || !is_alpha(text[0])) return std::nullopt;
  for (char c : text.substr(0, colon))
    if (!is_alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
      return std::nullopt;
  return ascii_lower(text.substr(0, colon));
}

}  // namespace quarn
