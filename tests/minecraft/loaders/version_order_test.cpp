/*
 * Checks how loader versions are ordered: a text becomes a key of numbers, a release mark and a
 * pre-release number, and rows are sorted by descending key. Numbers are compared first, then a
 * release beats a pre-release, then the higher pre-release number wins. Rows with equal keys keep
 * their input order.
 */
#include "minecraft/loaders/version_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace quarn {
namespace {

// Wraps the texts in rows with both marks false and unwraps them after the sort, so the tests can
// compare plain strings.
std::vector<std::string> sorted(std::vector<std::string> versions) {
  std::vector<LoaderVersion> rows;
  for (auto& v : versions) rows.push_back({v, false, false});
  sort_loader_versions(rows);
  std::vector<std::string> out;
  for (auto& r : rows) out.push_back(r.version);
  return out;
}

TEST(VersionOrder, KeysOfTexts) {
  constexpr std::uint64_t kMax = 18446744073709551615u;
  struct Case {
    std::string text;
    VersionKey key;
  } cases[] = {
      {"0.16.10", {{0, 16, 10}, true, 0}},
      {"0.16.0-beta.12", {{0, 16, 0}, false, 12}},
      {"0.16.0-rc.3", {{0, 16, 0}, false, 3}},
      {"0.16.0-beta", {{0, 16, 0}, false, 0}},
      {"1.0-", {{1, 0}, false, 0}},
      {"1.0-a-b.7", {{1, 0}, false, 7}},
      {"", {{0}, true, 0}},
      {"1..2", {{1, 0, 2}, true, 0}},
      {"1.", {{1, 0}, true, 0}},
      {"0.16.x", {{0, 16, 0}, true, 0}},
      {"1.0.0+build.1", {{1, 0, 0, 1}, true, 0}},
      {"v1.2", {{0, 2}, true, 0}},
      {"+3.++4.+.-5", {{3, 0, 0, 0}, false, 5}},
      {"18446744073709551615", {{kMax}, true, 0}},
      {"18446744073709551616", {{0}, true, 0}},
      {"123456789012345678901", {{0}, true, 0}},
      {" 1.2", {{0, 2}, true, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(version_sort_key(c.text), c.key) << c.text;
}

TEST(VersionOrder, NewestFirst) {
  // The word after the dash carries no weight: beta.12 precedes rc.3 because 12 is above 3. With
  // equal leading numbers the longer list is newer, so even 0.16.0-beta comes before 0.16.
  const std::vector<std::string> newest_first{"0.16.10",        "0.16.9",      "0.16.0",
                                              "0.16.0-beta.12", "0.16.0-rc.3", "0.16.0-beta.2",
                                              "0.16.0-beta",    "0.16",        "0.15.11"};
  auto shuffled = newest_first;
  // A fixed seed repeats the same shuffles on each run, so a failure can be reproduced.
  std::mt19937 rng(7);
  for (int i = 0; i < 5; ++i) {
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    EXPECT_EQ(sorted(shuffled), newest_first);
  }
  EXPECT_EQ(sorted({"1.0", "0.99", "1.0.0"}), (std::vector<std::string>{"1.0.0", "1.0", "0.99"}));
  EXPECT_EQ(sorted({"0.16", "0.16.x"}), (std::vector<std::string>{"0.16.x", "0.16"}));
  EXPECT_EQ(sorted({"1.0.0", "1.0.0+build.1"}),
            (std::vector<std::string>{"1.0.0+build.1", "1.0.0"}));
}

TEST(VersionOrder, EqualKeysKeepTheirOrder) {
  // "0.16.00" and "0.16.0" share a key, as do beta.2 and alpha.2. The second call swaps both pairs
  // and expects them swapped in the result, which an unstable sort would not guarantee.
  EXPECT_EQ(
      sorted({"0.16.0-beta.2", "0.15", "0.16.0-alpha.2", "0.16.00", "0.16.0"}),
      (std::vector<std::string>{"0.16.00", "0.16.0", "0.16.0-beta.2", "0.16.0-alpha.2", "0.15"}));
  EXPECT_EQ(sorted({"0.16.0", "0.16.0-alpha.2", "0.16.00", "0.16.0-beta.2"}),
            (std::vector<std::string>{"0.16.0", "0.16.00", "0.16.0-alpha.2", "0.16.0-beta.2"}));
}

TEST(VersionOrder, ShortListsAndRowsStayWhole) {
  EXPECT_EQ(sorted({}), std::vector<std::string>{});
  EXPECT_EQ(sorted({"x"}), std::vector<std::string>{"x"});
  // The marks differ between the rows, so this shows that they travel with their version and do
  // not influence the order.
  std::vector<LoaderVersion> rows{{"0.1", true, true}, {"0.2-beta", false, false}};
  sort_loader_versions(rows);
  EXPECT_EQ(rows[0].version, "0.2-beta");
  EXPECT_FALSE(rows[0].stable);
  EXPECT_TRUE(rows[1].stable && rows[1].recommended);
}

}  // namespace
}  // namespace quarn
