// A modpack's modrinth.index.json: read straight from the text, as the tree
// reads it, written back, and every file it names placed by the path guard
// and fetched only from the allowed hosts.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "modpack/format.hpp"
#include "net/endpoints.hpp"
#include "net/url_parse.hpp"
#include "support/path_checks.hpp"
#include "util/paths.hpp"

namespace {

using namespace quarn;

void check_download_hosts(const Endpoints& endpoints, const MrpackFile& file) {
  for (const std::string& url : file.downloads) {
    if (!is_allowed_download_url(endpoints, url)) continue;
    fuzz::expect(url.starts_with("https://"), "an allowed download is not https", url);
    auto parsed = parse_url(url);
    if (!parsed) continue;  // libcurl would not fetch it either
    bool known = false;
    for (const Endpoint* host :
         {&endpoints.modrinth_cdn, &endpoints.github, &endpoints.github_raw, &endpoints.gitlab})
      known = known || parsed->host == host->host;
    fuzz::expect(known, "an allowed download names another host", url);
  }
}

}  // namespace

extern "C" int fuzz_one(const uint8_t* data, size_t size) {
  static const Endpoints endpoints = Endpoints::defaults();
  static const std::filesystem::path game_dir = "/fuzz/instances/pack/minecraft";
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto streamed = parse_mrpack_index(text);
  // The streamed reader must give what the tree gives, value and error alike.
  auto doc = json::parse_document(text);
  if (!doc) {
    fuzz::expect(!streamed, "the stream read a text the parser refuses");
    fuzz::expect(streamed.error().detail() == json::to_error(doc.error()).detail(),
                 "the stream and the tree fail differently", streamed.error().detail());
    return 0;
  }
  auto tree = json::read_as<MrpackIndex>(*doc, json::Road::Text);
  fuzz::expect(streamed.has_value() == tree.has_value(), "the stream and the tree disagree");
  if (!streamed) {
    fuzz::expect(streamed.error().detail() == json::to_error(tree.error()).detail(),
                 "the stream and the tree fail differently", streamed.error().detail());
    return 0;
  }
  const std::string out = mrpack_index_text(*streamed);
  fuzz::expect(out == mrpack_index_text(*tree), "the stream and the tree read different indexes");
  auto again = parse_mrpack_index(out);
  fuzz::expect(again && mrpack_index_text(*again) == out, "the index does not read back", out);

  (void)mrpack_game_version(*streamed);
  (void)mrpack_loader(streamed->dependencies);
  for (const MrpackFile& file : streamed->files) {
    if (auto place = safe_archive_path(game_dir, file.path))
      fuzz::expect_inside(game_dir, *place, file.path);
    check_download_hosts(endpoints, file);
  }
  return 0;
}
