#include "skins/textures.hpp"

#include "net/http.hpp"
#include "platform/fs.hpp"
#include "skins/skin_png.hpp"
#include "state/core.hpp"
#include "util/hash.hpp"

namespace quarn {

std::string https_texture_url(std::string_view url) {
  constexpr std::string_view kFrom = "http://";
  constexpr std::string_view kTo = "https://";
  std::string out;
  out.reserve(url.size() + 8);
  std::size_t at = 0;
  for (auto hit = url.find(kFrom); hit != std::string_view::npos; hit = url.find(kFrom, at)) {
    out.append(url.substr(at, hit - at));
    out.append(kTo);
    at = hit + kFrom.size();
  }
  out.append(url.substr(at));
  return out;
}

std::filesystem::path texture_cache_file(const std::filesystem::path& data_dir,
                                         std::string_view rewritten_url) {
  return data_dir / "cache" / "textures" / (sha1_hex(rewritten_url) + ".png");
}

std::optional<std::string> texture_data_url(const Fetching& core, std::string_view url) {
  auto rewritten = https_texture_url(url);
  auto file = texture_cache_file(core.data_dir, rewritten);
  if (auto cached = read_file(file)) return png_data_url(*cached);
  auto bytes = http_get_bytes(*core.client, rewritten);
  if (!bytes) return std::nullopt;
  // A texture address names one image for good, so the copy is only ever
  // fetched again when it is gone; losing it costs one download.
  (void)write_atomic(file, *bytes, Durability::Cache);
  return png_data_url(*bytes);
}

}  // namespace quarn
