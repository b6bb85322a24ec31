/*
 * Serves the embedded web build. serve_app_asset finds the asset for a request path, unpacks it
 * with Brotli and, for HTML, completes the content policy and sends it along as a header; other
 * types go out as unpacked.
 */
#include "ui/web_assets.hpp"

#include <brotli/decode.h>
#include <fmt/format.h>

#include <algorithm>

#include "util/uri.hpp"

namespace quarn {

// A binary search, so the assets must be sorted by path in byte order; otherwise present files may
// not be found.
const EmbeddedAsset* find_asset(const AssetSet& set, std::string_view path) {
  auto it = std::lower_bound(set.assets.begin(), set.assets.end(), path,
                             [](const EmbeddedAsset& a, std::string_view p) { return a.path < p; });
  if (it == set.assets.end() || it->path != path) return nullptr;
  return &*it;
}

// "/docs/" is tried as "/docs", "/docs.html" and "/docs/index.html". Anything unmatched gets the
// start page, so a 404 arises only when that is missing too.
const EmbeddedAsset* lookup_asset(const AssetSet& set, std::string_view request_path) {
  std::string path = percent_decode(request_path);
  if (!path.empty() && path.back() == '/') path.pop_back();
  while (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (path.empty()) path = "index.html";
  const std::string key = "/" + path;
  for (const std::string& candidate : {key, key + ".html", key + "/index.html"})
    if (const auto* a = find_asset(set, candidate)) return a;
  return find_asset(set, "/index.html");
}

Result<std::string> unpack(const EmbeddedAsset& asset) {
  std::string out(asset.size, '\0');
  // Goes in as the buffer's capacity and comes back as the bytes written, so output shorter than
  // the recorded size is caught as well.
  std::size_t size = out.size();
  auto rc = BrotliDecoderDecompress(asset.brotli.size(), asset.brotli.data(), &size,
                                    reinterpret_cast<std::uint8_t*>(out.data()));
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || size != asset.size)
    return fail(Error::shell(fmt::format("the embedded asset {} is damaged", asset.path)));
  return out;
}

namespace {

bool is_html(std::string_view path) {
  return content_type_for(path) == "text/html";
}

}  // namespace

SchemeResponse serve_app_asset(const AssetSet& set, const ContentPolicy& policy,
                               std::string_view request_path, const NonceSource& nonce) {
  const EmbeddedAsset* asset = lookup_asset(set, request_path);
  if (!asset) return status_response(404, "Not Found");
  auto bytes = unpack(*asset);
  if (!bytes) return status_response(500, bytes.error().display());

  SchemeResponse r;
  // Typed by the asset found, not the path asked for: an unknown "/x.png" answered with the start
  // page is still HTML and gets its policy.
  r.content_type = std::string(content_type_for(asset->path));
  if (is_html(asset->path)) {
    auto page =
        complete_page(std::move(*bytes), policy, set.script_hashes, asset->script_hashes, nonce);
    r.body = std::move(page.html);
    r.headers.emplace_back("Content-Security-Policy", std::move(page.policy));
  } else {
    r.body = std::move(*bytes);
  }
  return r;
}

}  // namespace quarn
