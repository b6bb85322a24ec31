#include "util/text.hpp"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(TrimUnicodeWs, RemovesWhiteSpaceOfAnyKindAtBothEnds) {
  const std::pair<const char*, const char*> cases[] = {
      {"  D:/Games/mc  ", "D:/Games/mc"},
      {"\t\n\v\f\r x \r\n", "x"},
      {"\xE3\x80\x80/x\xC2\xA0", "/x"},  // U+3000 and U+00A0
      {"\xE2\x80\x8A"
       "a b\xE2\x80\xA8",
       "a b"},  // U+200A and U+2028
      {"\xC2\x85"
       "x\xE1\x9A\x80",
       "x"},                                                       // U+0085 and U+1680
      {"\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B"},  // U+200B is no white space
      {"\xC0\xA0x", "\xC0\xA0x"},                                  // an overlong blank is no blank
      {"x\xA0", "x\xA0"},                                          // a stray byte is kept
      {"", ""},
      {" \xE2\x80\x83 ", ""},
  };
  for (auto [in, out] : cases) EXPECT_EQ(trim_unicode_ws(in), out) << in;
  EXPECT_TRUE(is_blank("  \xE3\x80\x80"));
  EXPECT_TRUE(is_blank(""));
  EXPECT_FALSE(is_blank(" . "));
}

TEST(TruncateChars, CountsUnicodeScalarValues) {
  EXPECT_EQ(truncate_chars("abc", 24), "abc");
  EXPECT_EQ(truncate_chars("abc", 0), "");
  EXPECT_EQ(truncate_chars("\xF0\x9F\x98\x80"
                           "b\xC3\xA9z",
                           3),
            "\xF0\x9F\x98\x80"
            "b\xC3\xA9");
  EXPECT_EQ(truncate_chars("\xF0\x9F\x98\x80", 1), "\xF0\x9F\x98\x80");
}

TEST(UnicodeLower, LowersBeyondAsciiTheSameInEveryLocale) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"Sodium", "sodium"},
      {"\xC3\x89"
       "clair",
       "\xC3\xA9"
       "clair"},                                                 // É
      {"\xCE\xA3\xCE\xA9", "\xCF\x83\xCF\x89"},                  // ΣΩ
      {"\xD0\x96\xD0\xB8\xD0\xB2", "\xD0\xB6\xD0\xB8\xD0\xB2"},  // Жив
      {"\xC4\xB0", "i\xCC\x87"},                                 // İ: the root locale's dotted i
      {"\xE2\x85\xA0", "\xE2\x85\xB0"},                          // Ⅰ (Roman numeral one)
      {"abc\xFF"
       "D",
       "abc\xEF\xBF\xBD"
       "d"},  // an invalid byte becomes U+FFFD
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(unicode_lower(in), out) << in;
}

}  // namespace
}  // namespace quarn
