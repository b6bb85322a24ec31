/*
 * Checks which texts parse_semver takes and how compare_semver ranks the results, with order()
 * parsing both sides first.
 */
#include "update/semver.hpp"

#include <gtest/gtest.h>

namespace quarn {
namespace {

std::strong_ordering order(std::string_view a, std::string_view b) {
  auto va = parse_semver(a), vb = parse_semver(b);
  EXPECT_TRUE(va && vb) << a << " " << b;
  return compare_semver(*va, *vb);
}

TEST(SemVer, OrdersAsTheStandardDoes) {
  // Each one is older than the next.
  const char* rising[] = {
      "0.1.9",      "0.1.10",       "1.0.0-alpha",   "1.0.0-alpha.1", "1.0.0-alpha.beta",
      "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",    "1.0.0",
      "1.0.1",      "1.10.0",       "2.0.0"};
  // Neighbours are compared both ways. beta.2 precedes beta.11 because 2 and 11 compare as
  // numbers, a numeric part ranks below a word (alpha.1 before alpha.beta), and a prerelease ranks
  // below its release.
  for (std::size_t i = 0; i + 1 < std::size(rising); ++i) {
    SCOPED_TRACE(std::string(rising[i]) + " < " + rising[i + 1]);
    EXPECT_EQ(order(rising[i], rising[i + 1]), std::strong_ordering::less);
    EXPECT_EQ(order(rising[i + 1], rising[i]), std::strong_ordering::greater);
  }
  EXPECT_EQ(order("0.1.9", "0.1.9"), std::strong_ordering::equal);
  // Build metadata has no precedence.
  EXPECT_EQ(order("1.0.0+build.5", "1.0.0+other"), std::strong_ordering::equal);
}

TEST(SemVer, RefusesWhatIsNoVersion) {
  // The last text has a number past 18446744073709551615, the most 64 bits hold, and must be
  // refused rather than wrapped.
  for (const char* text :
       {"", "1", "1.0", "1.0.0.0", "v1.0.0", "01.0.0", "1.00.0", "1.0.0-", "1.0.0-01", "1.0.0-a..b",
        "1.0.0+", " 1.0.0", "1.0.0 ", "1.0.x", "1.0.0-é", "-1.0.0", "99999999999999999999.0.0"})
    EXPECT_FALSE(parse_semver(text)) << '"' << text << '"';
  // Leading zeros are refused in a prerelease number (1.0.0-01) but allowed in build metadata
  // (+001).
  auto v = parse_semver("1.2.3-rc.1+001");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 1u);
  EXPECT_EQ(v->minor, 2u);
  EXPECT_EQ(v->patch, 3u);
  EXPECT_EQ(v->prerelease, (std::vector<std::string>{"rc", "1"}));
}

}  // namespace
}  // namespace quarn
