/*
 * Passes feed text to offer_from_feed with 0.1.9 as the current version and checks three outcomes:
 * an error, success without an offer, and success with one. feed() builds well-formed text in
 * which only the version and the platforms vary, while the strictness test spells out its broken
 * documents by hand. An offer is also written as JSON to pin the exact text of its view.
 */
#include "update/feed.hpp"

#include <gtest/gtest.h>

namespace quarn {
namespace {

// Both arguments are pasted in unescaped: version lands between quotes, and platforms must be JSON
// itself. In the raw string \n stays two characters, a JSON escape that parsing turns into a line
// break.
std::string feed(std::string_view version,
                 std::string_view platforms =
                     R"({"linux-x86_64":{"url":"https://u.test/q","signature":"c2ln"}})") {
  return std::string(R"({"version":")") + std::string(version) +
         R"(","notes":"- Faster\n- Fixes","pub_date":"2026-01-02T03:04:05Z","platforms":)" +
         std::string(platforms) + "}";
}

TEST(UpdateFeed, OffersOnlyANewerVersionWithAnEntryForThisPlatform) {
  struct Case {
    std::string text;
    bool offer;
  };
  // 0.1.10 is newer than 0.1.9 because 10 and 9 compare as numbers, though text order would put it
  // first; 0.1.9-rc.1 comes before its own release 0.1.9.
  const Case cases[] = {
      {feed("0.2.0"), true},
      {feed("0.1.10"), true},
      {feed("0.1.9"), false},
      {feed("0.1.8"), false},
      {feed("0.1.9-rc.1"), false},
      {feed("0.2.0", R"({"windows-x86_64":{"url":"https://u.test/q.msi","signature":"c2ln"}})"),
       false},
      {feed("0.2.0", "{}"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto offer = offer_from_feed(c.text, "0.1.9");
    // Nothing to offer is still success, so the result and the optional inside it are tested
    // apart.
    ASSERT_TRUE(offer) << offer.error().display();
    EXPECT_EQ(offer->has_value(), c.offer);
  }

  auto offer = offer_from_feed(feed("0.2.0"), "0.1.9");
  ASSERT_TRUE(offer && *offer);
  const UpdateOffer& o = **offer;
  EXPECT_EQ(o.download.url, "https://u.test/q");
  EXPECT_EQ(o.download.signature, "c2ln");
  // The page sees the offer, never the address or the signature.
  EXPECT_EQ(json::text_of(UpdateOfferView{7, o}),
            R"({"handle":7,"currentVersion":"0.1.9","version":"0.2.0",)"
            R"("date":"2026-01-02T03:04:05Z","body":"- Faster\n- Fixes",)"
            R"("rawJson":{"notes":"- Faster\n- Fixes","platforms":{"linux-x86_64":)"
            R"({"signature":"c2ln","url":"https://u.test/q"}},"pub_date":"2026-01-02T03:04:05Z",)"
            R"("version":"0.2.0"}})");
}

TEST(UpdateFeed, IsReadStrictly) {
  const char* bad[] = {
      R"({"platforms":{}})",              // no version
      R"({"version":"0.2.0"})",           // no platforms
      R"({"version":2,"platforms":{}})",  // a number
      R"({"version":"0.2.0","notes":5,"platforms":{}})",
      R"({"version":"0.2.0","pub_date":true,"platforms":{}})",
      R"({"version":"0.2.0","platforms":[]})",
      R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"https://u.test/q"}}})",
      R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":1,"signature":"s"}}})",
      R"({"version":"0.2.0","platforms":{}} trailing)",
      R"({"version":"0.2.0","platforms":{}}{})",
      "\xEF\xBB\xBF{\"version\":\"0.2.0\",\"platforms\":{}}",  // a byte-order mark
      R"({"version":"v0.2.0","platforms":{}})",                // no semantic version
      "",
  };
  for (const char* text : bad) {
    auto offer = offer_from_feed(text, "0.1.9");
    EXPECT_FALSE(offer) << text;
    // EXPECT_FALSE doesn't end the test, and a successful result has no error to read.
    if (!offer) {
      EXPECT_TRUE(offer.error().is(ErrorKind::Json)) << offer.error().display();
    }
  }
  // Notes and date may be absent or null.
  auto bare = offer_from_feed(
      R"({"version":"1.0.0","notes":null,"platforms":{"linux-x86_64":{"url":"https://u.test/q","signature":"s"}}})",
      "0.1.9");
  ASSERT_TRUE(bare && *bare);
  // The text gives notes as null and leaves pub_date out, so it covers one form each.
  EXPECT_FALSE((*bare)->body);
  EXPECT_FALSE((*bare)->date);
}

}  // namespace
}  // namespace quarn
