// Texts placed into URLs: form-encoded query values and single path segments.

#include "net/url_encode.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quarn {
namespace {

// A space becomes +, so a real plus must become %2B. Escapes work byte by byte: the two UTF-8
// bytes C3 A9 give %C3%A9.
TEST(UrlEncode, FormEncoding) {
  struct Case {
    std::string in;
    std::string out;
  };
  for (const auto& c : std::vector<Case>{
           {"", ""},
           {"AZaz09*-._", "AZaz09*-._"},
           {"a b", "a+b"},
           {"+", "%2B"},
           {"~", "%7E"},
           {"a&b=c/d?e#f%", "a%26b%3Dc%2Fd%3Fe%23f%25"},
           {R"(["quilt","fabric"])", "%5B%22quilt%22%2C%22fabric%22%5D"},
           {"\xC3\xA9", "%C3%A9"},
           {std::string("\0\x7F\xFF", 3), "%00%7F%FF"},
       }) {
    EXPECT_EQ(form_encode(c.in), c.out) << c.in;
  }
}

// The input is raw text, so an existing escape is escaped again: "%2F" gives "%252F". Text made
// only of dots has each dot encoded, while dots beside other characters stay: "../x" gives
// "..%2Fx". Unlike in form encoding, a space becomes %20 and ~ stays.
TEST(UrlEncode, PathSegment) {
  struct Case {
    std::string in;
    std::string out;
  };
  for (const auto& c : std::vector<Case>{
           {"", ""},
           {"AZaz09-._~", "AZaz09-._~"},
           {"1.20.1", "1.20.1"},
           {".", "%2E"},
           {"..", "%2E%2E"},
           {"...", "%2E%2E%2E"},
           {"../x", "..%2Fx"},
           {"a/b", "a%2Fb"},
           {"a?b#c", "a%3Fb%23c"},
           {"a b+c*", "a%20b%2Bc%2A"},
           {"%2F", "%252F"},
           {"\\", "%5C"},
           {"\xC3\xA9", "%C3%A9"},
       }) {
    EXPECT_EQ(encode_path_segment(c.in), c.out) << c.in;
  }
}

}  // namespace
}  // namespace quarn
