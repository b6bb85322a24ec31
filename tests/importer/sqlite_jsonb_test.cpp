// SQLite's binary JSON decoded by hand: every element type, each header
// width, and what is malformed or past the bounds gives nothing.

#include "importer/sqlite_jsonb.hpp"

#include <gtest/gtest.h>

#include "support/jsonb_bytes.hpp"

namespace quarn {
namespace {

using namespace testing;
namespace jb = testing::jsonb;

// A decoded node becomes compact JSON and an empty result becomes "(nothing)", which no dumped
// value can equal because a JSON string would carry quotes. One string comparison therefore covers
// both outcomes.
std::string shown(const std::optional<json::Node>& n) {
  return n ? json::to_value(*n).dump() : "(nothing)";
}

TEST(SqliteJsonb, DecodesEveryElementType) {
  // The expected text is the dumped value, so object keys come out sorted: memory goes in first
  // and prints last. JSON5 spellings come out as plain JSON, 0x1F as 31 and .5 as 0.5.
  const std::pair<std::string, const char*> cases[] = {
      {jsonb_null(), "null"},
      {jsonb_array({jsonb_bool(true), jsonb_bool(false)}), "[true,false]"},
      {jsonb_array({jsonb_int("4096"), jsonb_int("-12"), jsonb_element(jb::kInt5, "0x1F"),
                    jsonb_element(jb::kInt5, "+7")}),
       "[4096,-12,31,7]"},
      {jsonb_array({jsonb_element(jb::kFloat, "1.5e3"), jsonb_element(jb::kFloat5, ".5")}),
       "[1500.0,0.5]"},
      {jsonb_element(jb::kTextJ, R"(a\"b\\c\u00e9\ud83d\ude00\n)"),
       "\"a\\\"b\\\\c\xc3\xa9\xf0\x9f\x98\x80\\n\""},
      {jsonb_element(jb::kText5, R"(it\'s \x41\v)"), "\"it's A\\u000b\""},
      {jsonb_element(jb::kTextRaw, "raw \"q\"\n"), "\"raw \\\"q\\\"\\n\""},
      {jsonb_object({{"memory", jsonb_object({{"maximum", jsonb_int("4096")}})},
                     {"game_resolution", jsonb_array({jsonb_int("1280"), jsonb_int("720")})},
                     {"java_path", jsonb_null()}}),
       R"({"game_resolution":[1280,720],"java_path":null,"memory":{"maximum":4096}})"},
      // A payload of 300 bytes takes a two-byte size; a wide size for a
      // short payload is allowed.
      {jsonb_text(std::string(300, 'x')), nullptr},
      {std::string("\xFB") + std::string(7, '\0') + "\x01" + jsonb_null(), "[null]"},
  };
  for (const auto& [bytes, expected] : cases) {
    auto node = decode_jsonb(bytes);
    ASSERT_TRUE(node) << sql_blob(bytes);
    // The 300-byte text has no expected JSON; its null pointer sends it to the check on the node's
    // own text.
    if (expected)
      EXPECT_EQ(shown(node), expected);
    else
      EXPECT_EQ(node->text, std::string(300, 'x'));
  }
  // This is 2 to the power 64, one more than an unsigned 64-bit integer holds. Such a number is
  // kept as a float instead of being refused.
  auto big = decode_jsonb(jsonb_int("18446744073709551616"));
  ASSERT_TRUE(big);
  EXPECT_EQ(big->type, json::Node::Type::Float);
}

TEST(SqliteJsonb, MalformedOrUnboundedBytesGiveNothing) {
  std::string deep = jsonb_null();
  // Each pass wraps the value in one more array, so the null ends up inside kJsonbMaxDepth arrays.
  for (std::size_t i = 0; i < kJsonbMaxDepth; ++i) deep = jsonb_array({deep});
  std::string many;
  for (int i = 0; i < 100; ++i) many += jsonb_null();
  // A header byte holds the size in its upper four bits and the type in its lower four. 0x47
  // promises four bytes where three follow, 0xC7 needs a size byte that isn't there, and 0x17
  // promises one byte that its array doesn't have.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"a reserved type", jsonb_element(13)},
      {"a size past the end", std::string("\x47"
                                          "abc")},
      {"a size word cut short", std::string("\xC7")},
      {"bytes after the element", jsonb_null() + jsonb_null()},
      {"true with a payload", jsonb_element(jb::kTrue, "x")},
      {"a number label", jsonb_element(jb::kObject, jsonb_int("1") + jsonb_null())},
      {"a label without a value", jsonb_element(jb::kObject, jsonb_text("k"))},
      {"text that isn't UTF-8", jsonb_text("\xff")},
      {"a bad escape", jsonb_element(jb::kTextJ, R"(\q)")},
      {"an integer with a fraction", jsonb_int("1.5")},
      {"a JSON5 float in plain JSON", jsonb_element(jb::kFloat, "Infinity")},
      {"an element inside running past its array", jsonb_element(jb::kArray, "\x17")},
      {"nested too deep", deep},
  };
  for (const auto& [why, bytes] : cases) EXPECT_EQ(shown(decode_jsonb(bytes)), "(nothing)") << why;
  // The second argument limits the count of elements, and the outer array counts too: 100 nulls
  // and their array make 101, which just fits a limit of 101 and breaks one of 100.
  EXPECT_TRUE(decode_jsonb(jsonb_element(jb::kArray, many), 101));
  EXPECT_FALSE(decode_jsonb(jsonb_element(jb::kArray, many), 100));
}

}  // namespace
}  // namespace quarn
