/*
 * Compares the hash helpers with published SHA-1 and SHA-256 values and checks hex output and
 * digest comparison.
 */
#include "util/hash.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quarn {
namespace {

TEST(Hash, StandardSha1Vectors) {
  EXPECT_EQ(sha1_hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(sha1_hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // These 56 bytes need a second 64-byte block, since padding adds at least 9.
  EXPECT_EQ(sha1_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
}

TEST(Hash, StandardSha256Vectors) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // 1000000 bytes fill exactly 15625 blocks, so the padding gets a block of its own.
  EXPECT_EQ(sha256_hex(std::string(1'000'000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Hash, HexAndDigestComparison) {
  // A byte below 0x10 keeps its leading zero.
  EXPECT_EQ(hex_encode("\x0f\xa0"), "0fa0");
  EXPECT_TRUE(same_digest("A9993E36", "a9993e36"));
  // A shorter digest is no match even though it is a prefix.
  EXPECT_FALSE(same_digest("a9993e3", "a9993e36"));
  EXPECT_FALSE(same_digest("a9993e37", "a9993e36"));
}

}  // namespace
}  // namespace quarn
