#pragma once
// The web UI's files as the build embeds them: each a Brotli stream under its
// path, served by the window's app scheme.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "ui/content_policy.hpp"
#include "ui/scheme_response.hpp"
#include "util/error.hpp"

namespace quarn {

struct EmbeddedAsset {
  std::string_view path;  // begins with "/"
  std::span<const unsigned char> brotli;
  std::size_t size = 0;                             // unpacked
  std::span<const std::string_view> script_hashes;  // an HTML page's own inline scripts
};

struct AssetSet {
  std::span<const EmbeddedAsset> assets;  // sorted by path
  // Added to script-src of every page served.
  std::span<const std::string_view> script_hashes;
};

// The table the build generated from the web build's output; only the
// program that links the generated source has it.
const AssetSet& embedded_web_assets();

// The asset stored under exactly `path`, or null.
const EmbeddedAsset* find_asset(const AssetSet& set, std::string_view path);

// The asset a request path names: percent-decoded, without a trailing slash
// ("" meaning "index.html"), looked up as is, then with ".html", then with
// "/index.html", and last the start page itself.
const EmbeddedAsset* lookup_asset(const AssetSet& set, std::string_view request_path);

Result<std::string> unpack(const EmbeddedAsset& asset);

// The whole answer to a request of the app scheme; an HTML page carries its
// completed policy.
SchemeResponse serve_app_asset(const AssetSet& set, const ContentPolicy& policy,
                               std::string_view request_path,
                               const NonceSource& nonce = random_nonce);

}  // namespace quarn
