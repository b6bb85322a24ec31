#include "util/hash.hpp"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(Hash, StandardSha1Vectors) {
  EXPECT_EQ(sha1_hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(sha1_hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(sha1_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
}

TEST(Hash, HexAndDigestComparison) {
  EXPECT_EQ(hex_encode("\x0f\xa0"), "0fa0");
  EXPECT_TRUE(same_digest("A9993E36", "a9993e36"));
  EXPECT_FALSE(same_digest("a9993e3", "a9993e36"));
  EXPECT_FALSE(same_digest("a9993e37", "a9993e36"));
}

}  // namespace
}  // namespace quarn
