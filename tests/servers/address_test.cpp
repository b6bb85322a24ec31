// Server addresses as players type them: the accepted forms and the message
// each refusal shows.

#include "servers/address.hpp"

#include <gtest/gtest.h>

namespace quarn {
namespace {

constexpr const char* kEmpty = "Enter a server address, like play.example.com";
// The start of kHost is this same text, so the cases compare whole messages, not beginnings.
constexpr const char* kBracket = "That address isn't valid.";
constexpr const char* kPort = "The port must be a number from 1 to 65535.";
constexpr const char* kHost =
    "That address isn't valid. Use something like play.example.com or play.example.com:25565.";

struct Accepted {
  std::string text;
  std::string host;
  // Empty when no port was typed: the parser reports that rather than filling in a default.
  std::optional<std::uint16_t> port;
};

// Blanks around the address are trimmed, Unicode ones included, and the host keeps its capitals. A
// port may have one plus sign and leading zeros. What stands in brackets is taken as it is, so
// "[]" gives an empty host, which callers must expect. 253 characters is the longest plain host.
TEST(ServerAddress, AcceptedForms) {
  const std::vector<Accepted> cases{
      {"  play.example.com \t", "play.example.com", std::nullopt},
      {"Play.Example.com:25565", "Play.Example.com", 25565},
      {"play.example.com:+25566", "play.example.com", 25566},
      {"play.example.com:025565", "play.example.com", 25565},
      {"play.example.com:1", "play.example.com", 1},
      {" play.example.com:25565 ", "play.example.com", 25565},
      {"play.example.com:65535", "play.example.com", 65535},
      {"my_server-1.local", "my_server-1.local", std::nullopt},
      {"\u3000play.example.com\u00a0", "play.example.com", std::nullopt},
      {"[::1]", "::1", std::nullopt},
      {"[::1]:25566", "::1", 25566},
      {"[fe80::1%eth0]", "fe80::1%eth0", std::nullopt},
      {"[]", "", std::nullopt},
      {std::string(253, 'a'), std::string(253, 'a'), std::nullopt},
  };
  for (const auto& c : cases) {
    auto parsed = parse_server_address(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().display();
    EXPECT_EQ(*parsed, (ServerAddress{c.host, c.port})) << c.text;
  }
}

// Without brackets the port is what follows the last colon. "a:b:c" fails on the port "c", while
// "2001:db8::1" has the valid port 1 and fails on the host "2001:db8:", which still holds colons.
// After a closing bracket only a colon or the end may follow.
TEST(ServerAddress, RefusalsAndTheirMessages) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"", kEmpty},
      {" \t\n\u2003", kEmpty},
      {"[::1", kBracket},
      {"[::1]x", kBracket},
      {"[::1]25565", kBracket},
      {"[::1]:0", kPort},
      {"[::1]:", kPort},
      {"play.example.com:", kPort},
      {"play.example.com:0", kPort},
      {"play.example.com:000", kPort},
      {"play.example.com:65536", kPort},
      {"play.example.com:99999999999999999999", kPort},
      {"play.example.com:-1", kPort},
      {"play.example.com:+", kPort},
      {"play.example.com:++1", kPort},
      {"play.example.com:abc", kPort},
      {"a:b:c", kPort},
      {"bad host:x", kPort},  // the port is judged before the host
      {":25565", kHost},
      {"a:b:25565", kHost},
      {"2001:db8::1", kHost},
      {"play example.com", kHost},
      {"pläy.example.com", kHost},
      {"play.example.com/", kHost},
      {std::string(254, 'a'), kHost},
  };
  for (const auto& [text, message] : cases) {
    auto parsed = parse_server_address(text);
    // A wrongly accepted address is reported with its host and the loop goes on, so one run shows
    // every bad case.
    if (parsed) {
      ADD_FAILURE() << text << " gave host " << parsed->host;
      continue;
    }
    EXPECT_TRUE(parsed.error().is(ErrorKind::Msg)) << text;
    EXPECT_EQ(parsed.error().display(), message) << text;
  }
}

}  // namespace
}  // namespace quarn
