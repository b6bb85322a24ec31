// Links the player pastes, read into parts and written back normalised.

#include "net/url_parse.hpp"

#include <gtest/gtest.h>

namespace quarn {
namespace {

// In the first case scheme and host become lower case, the default port 443 is dropped, "a/.."
// cancels out and the space becomes %20. Query and fragment stay in text but not in path. Port
// 8080 is kept, and %2F isn't decoded into a slash.
TEST(ParseUrl, NormalisesWhatItReads) {
  struct Case {
    const char* in;
    const char* scheme;
    const char* host;
    const char* path;
    const char* text;
  };
  for (const Case c : {
           Case{"HTTPS://Skins.Example.COM:443/a/../My Skin.png?s=1#top", "https",
                "skins.example.com", "/My%20Skin.png",
                "https://skins.example.com/My%20Skin.png?s=1#top"},
           Case{"https://example.com", "https", "example.com", "/", "https://example.com/"},
           Case{"http://127.0.0.1:8080/t/a%2Fb.png", "http", "127.0.0.1", "/t/a%2Fb.png",
                "http://127.0.0.1:8080/t/a%2Fb.png"},
           Case{"ftp://files.example/x", "ftp", "files.example", "/x", "ftp://files.example/x"},
       }) {
    auto url = parse_url(c.in);
    ASSERT_TRUE(url) << c.in;
    EXPECT_EQ(url->scheme, c.scheme) << c.in;
    EXPECT_EQ(url->host, c.host) << c.in;
    EXPECT_EQ(url->path, c.path) << c.in;
    EXPECT_EQ(url->text, c.text) << c.in;
  }
}

TEST(ParseUrl, RefusesWhatIsNoAbsoluteUrl) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the full length of the last entry; as a plain C string it would end at the
  // zero byte. Port 99999 is above the highest possible one, 65535.
  for (std::string_view in : {""sv, "not a link"sv, "//example.com/x"sv, "https://"sv,
                              "https://example.com:99999/"sv, "https://a\0b.example/"sv})
    EXPECT_FALSE(parse_url(in)) << in;
}

TEST(UrlScheme, NamesTheSchemeOnly) {
  // No slashes are needed after the colon, and the scheme comes back in lower case.
  EXPECT_EQ(url_scheme("MailTo:a@b"), "mailto");
  EXPECT_EQ(url_scheme("svn+ssh://x"), "svn+ssh");
  // A scheme must start with a letter.
  EXPECT_EQ(url_scheme("1http://x"), std::nullopt);
  EXPECT_EQ(url_scheme("://x"), std::nullopt);
  EXPECT_EQ(url_scheme("no scheme here"), std::nullopt);
}

}  // namespace
}  // namespace quarn
