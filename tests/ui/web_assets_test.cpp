/*
 * Checks how files built into the program are found and served: a request path is matched to an
 * asset, its Brotli stream is unpacked, and a page also gets its nonces and policy. The tests need
 * no compressor, as brotli_stored wraps plain text in a valid stream and Table lays such streams
 * out as an AssetSet. Assets found in a set point into the Table, so it has to outlive them.
 */
#include "ui/web_assets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "ui/app_config.hpp"

namespace quarn {
namespace {

// A Brotli stream of stored (uncompressed) meta-blocks: valid for any
// decoder, and all a lookup test needs.
std::string brotli_stored(std::string_view data) {
  std::string out;
  unsigned bits = 0, used = 0;
  // Brotli fills each byte from its lowest bit, so values go in lowest bit first and a byte is
  // written out once it has eight.
  auto put = [&](unsigned value, unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
      bits |= ((value >> i) & 1u) << used;
      if (++used == 8) {
        out.push_back(static_cast<char>(bits));
        bits = used = 0;
      }
    }
  };
  // Fills the current byte with zeros, as stored data has to start on a whole byte. On a boundary
  // already, it adds nothing.
  auto align = [&] {
    if (used) put(0, 8 - used);
  };
  put(0, 1);  // a 64 KiB window
  // 65536 is the most that a 16-bit length less one can state. 70000 bytes become blocks of 65536
  // and 4464, written as 65535 and 4463.
  for (std::size_t at = 0; at < data.size(); at += 65536) {
    const std::size_t n = std::min<std::size_t>(65536, data.size() - at);
    put(0, 1);                              // not the last meta-block
    put(0, 2);                              // its length in four nibbles
    put(static_cast<unsigned>(n - 1), 16);  // the length less one
    put(1, 1);                              // stored
    align();
    out.append(data.substr(at, n));
  }
  // For empty data the loop above doesn't run, and the whole stream is the bits 0, 1, 1 filled up
  // to the single byte 6.
  put(1, 1);  // the last meta-block,
  put(1, 1);  // and an empty one
  align();
  return out;
}

// A table built the way the generator builds one: Brotli streams sorted by path.
class Table {
 public:
  Table(std::initializer_list<std::pair<std::string, std::string>> list) {
    std::vector<std::pair<std::string, std::string>> files(list);
    // Tests may list files in any order, but the index taken by asset() counts in sorted order.
    std::sort(files.begin(), files.end());
    for (auto& [path, text] : files) {
      paths_.push_back(path);
      packed_.push_back(brotli_stored(text));
      // The recorded size is that of the unpacked text, and the path and stream are views into the
      // deques.
      assets_.push_back({paths_.back(), as_bytes(packed_.back()), text.size(), {}});
    }
    // Set after the loop, since a growing vector moves its elements. The set views assets_, so a
    // later change through asset() shows in it.
    set_.assets = assets_;
  }
  // A copy would still point at the strings of the table it was made from.
  Table(const Table&) = delete;
  const AssetSet& set() const { return set_; }
  EmbeddedAsset& asset(std::size_t i) { return assets_[i]; }

 private:
  static std::span<const unsigned char> as_bytes(const std::string& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
  }
  // Deques, because adding to their end leaves earlier strings in place. A vector would move them
  // as it grows, and the views to short strings would dangle.
  std::deque<std::string> paths_, packed_;
  std::vector<EmbeddedAsset> assets_;
  AssetSet set_;
};

TEST(AssetLookup, TriesThePathThenHtmlThenIndexThenTheStartPage) {
  Table t({{"/index.html", "start"},
           {"/assets/a.js", "a"},
           {"/about.html", "about"},
           {"/docs.html", "docs page"},
           {"/docs/index.html", "docs folder"},
           {"/guide/index.html", "guide"}});
  const std::pair<const char*, const char*> cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/assets/a.js", "/assets/a.js"},
      {"/assets/a.js/", "/assets/a.js"},
      {"/assets/%61.js", "/assets/a.js"},
      {"/about", "/about.html"},
      {"/docs", "/docs.html"},
      {"/guide/", "/guide/index.html"},
      {"/nowhere/at/all", "/index.html"},
  };
  for (const auto& [request, found] : cases) {
    const EmbeddedAsset* a = lookup_asset(t.set(), request);
    ASSERT_NE(a, nullptr) << request;
    EXPECT_EQ(a->path, found) << request;
  }
}

TEST(AssetLookup, WithoutAStartPageAnUnknownPathIsNotFound) {
  Table t({{"/assets/a.js", "a"}});
  EXPECT_EQ(lookup_asset(t.set(), "/x"), nullptr);
  auto r = serve_app_asset(t.set(), app_content_policy(), "/x");
  EXPECT_EQ(r.status, 404);
}

TEST(AppScheme, ScriptsComeUnpackedWithTheirTypeAndNoPolicy) {
  std::string script;
  // The numbers come to 88890 characters, so the stream has blocks of 65536 and 23354 bytes.
  for (int i = 0; i < 20000; ++i) script += std::to_string(i);  // more than one meta-block
  Table t({{"/index.html", "<p>"}, {"/assets/a.js", script}, {"/assets/f.woff2", "font"}});
  auto r = serve_app_asset(t.set(), app_content_policy(), "/assets/a.js");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.content_type, "text/javascript");
  EXPECT_EQ(r.body, script);
  // The policy goes with pages only; a script is sent without one.
  EXPECT_EQ(r.header("Content-Security-Policy"), nullptr);
  EXPECT_EQ(serve_app_asset(t.set(), {}, "/assets/f.woff2").content_type, "font/woff2");
}

TEST(AppScheme, EachLoadOfAPageGetsFreshNonces) {
  Table t({{"/index.html", "<style nonce=\"__QUARN_STYLE_NONCE__\">a{}</style>"}});
  auto first = serve_app_asset(t.set(), app_content_policy(), "/");
  auto second = serve_app_asset(t.set(), app_content_policy(), "/");
  ASSERT_NE(first.header("Content-Security-Policy"), nullptr);
  EXPECT_EQ(first.content_type, "text/html");
  // No placeholder may reach the page, and two loads must differ in both the page and the policy.
  EXPECT_EQ(first.body.find("__QUARN"), std::string::npos);
  EXPECT_NE(first.body, second.body);
  EXPECT_NE(*first.header("Content-Security-Policy"), *second.header("Content-Security-Policy"));
  // The nonce in the page is the one the policy names.
  auto nonce = first.body.substr(14, first.body.find('"', 14) - 14);
  // The text before the nonce is 14 characters long, opening quote included, which is where the
  // cut starts. The closing semicolon also pins the nonce as the last entry of style-src.
  EXPECT_NE(first.header("Content-Security-Policy")
                ->find("style-src 'self' 'unsafe-inline' 'nonce-" + nonce + "';"),
            std::string::npos);
}

TEST(AppScheme, ADamagedStreamIsAnErrorNotGarbage) {
  Table t({{"/index.html", "hello there"}});
  // The stream still unpacks to 11 bytes while 3 are recorded, and that mismatch has to end in a
  // 500.
  t.asset(0).size = 3;  // the stream no longer matches its recorded size
  EXPECT_EQ(serve_app_asset(t.set(), {}, "/").status, 500);
}

}  // namespace
}  // namespace quarn
