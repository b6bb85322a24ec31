// The bytes of the server list ping and the reading of a status text,
// without a network.

#include "servers/ping_protocol.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "servers/ping_status.hpp"
#include "servers/srv.hpp"

namespace quarn {
namespace {

// Takes ints so that values above 0x7F can be listed without a narrowing error, and appends them
// one at a time so that zero bytes are kept.
std::string bytes(std::initializer_list<int> list) {
  std::string out;
  for (int b : list) out += static_cast<char>(b);
  return out;
}

// Hands out its text a few bytes at a time, as a socket may.
class TextSource : public ByteSource {
 public:
  explicit TextSource(std::string text, std::size_t step = 3)
      : text_(std::move(text)), step_(step) {}
  // Gives the least of what is asked for, the step and what is left. Once the text is used up that
  // is 0, which the reader takes as the end of the stream.
  Result<std::size_t> read_some(char* out, std::size_t n) override {
    std::size_t k = std::min({n, step_, text_.size() - at_});
    text_.copy(out, k, at_);
    at_ += k;
    return k;
  }

 private:
  std::string text_;
  std::size_t step_;
  std::size_t at_ = 0;
};

TEST(PingProtocol, StatusRequestForPlayExampleComIsThe29BytesOfTheHandshakeAndRequest) {
  // 0x1A is 26: one byte of packet id, five of protocol version -1, one of host length (0x10, 16),
  // 16 of host, two of port (0x63DD, 25565, high byte first) and one for the next state. With its
  // length byte the handshake is 27 bytes; the status request, 01 00, makes 29.
  std::string expected = bytes({0x1A, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x10}) +
                         "play.example.com" + bytes({0x63, 0xDD, 0x01, 0x01, 0x00});
  EXPECT_EQ(status_request("play.example.com", 25565), expected);
  EXPECT_EQ(expected.size(), 29u);
}

TEST(PingProtocol, FramesAndPingPacket) {
  EXPECT_EQ(frame_packet(0x00, ""), bytes({0x01, 0x00}));
  // The length counts the id as well: 200 + 1 = 201. Its low seven bits, 0x49, go first with the
  // continuation bit set, giving 0xC9, and the remaining 1 follows. The third byte is the packet
  // id.
  EXPECT_EQ(frame_packet(0x01, std::string(200, 'a')).substr(0, 3), bytes({0xC9, 0x01, 0x01}));
  EXPECT_EQ(ping_packet(), bytes({0x09, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x2A}));
}

TEST(PingProtocol, VarIntsRoundTripThroughTheReader) {
  // The smallest value is written as a subtraction because 2'147'483'648 doesn't fit an int, and a
  // list of mixed types would not compile here.
  for (std::int32_t v : {0, 1, 127, 128, 300, 2'000'000, 2'147'483'647, -1, -2'147'483'647 - 1}) {
    std::string out;
    append_varint(out, v);
    // Negative numbers are written as their 32 unsigned bits, so the top bit is set and they take
    // the full five bytes.
    if (v < 0) {
      EXPECT_EQ(out.size(), 5u) << v;
    }
    // One byte a read makes the reader go back to the source in the middle of a number.
    TextSource source(out, 1);
    PacketReader in(source);
    auto back = read_varint(in);
    ASSERT_TRUE(back) << v;
    EXPECT_EQ(*back, v);
  }
  std::string minus_one;
  append_varint(minus_one, -1);
  EXPECT_EQ(minus_one, bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F}));
}

TEST(PingProtocol, ReadVarIntFailures) {
  struct Case {
    std::string input;
    ErrorKind kind;
    std::string display;
  };
  // Five bytes that all ask for another are an invalid number, whatever the sixth holds. A stream
  // that ends before the last byte of the number is an Io error instead, and so is an empty one.
  const std::vector<Case> cases = {
      {bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x00}), ErrorKind::Msg,
       "The server sent an invalid response."},
      {bytes({0x80, 0x80}), ErrorKind::Io, "File error: unexpected end of file"},
      {"", ErrorKind::Io, "File error: unexpected end of file"},
  };
  for (const Case& c : cases) {
    TextSource source(c.input);
    PacketReader in(source);
    auto r = read_varint(in);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), c.kind);
    EXPECT_EQ(r.error().display(), c.display);
  }
  // Bits beyond 32 are dropped rather than refused.
  TextSource source(bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x7F}));
  // The fifth byte holds bits 28 and up, so only its low four fit. 0x7F therefore counts as 0x0F
  // and the result is -1.
  PacketReader in(source);
  EXPECT_EQ(read_varint(in).value(), -1);
}

TEST(PingProtocol, ReadExactTakesBufferedBytesFirstAndReportsAnEarlyEnd) {
  // Twelve bytes, at most four a read: the first read can bring the 5 along with "hel", which
  // read_exact must not lose. After "hello" six bytes are left, so asking for ten ends early, with
  // a message other than the one a cut-off number gives.
  TextSource source("\x05hello world", 4);
  PacketReader in(source);
  EXPECT_EQ(read_varint(in).value(), 5);
  std::string got(5, '\0');
  ASSERT_TRUE(in.read_exact(got.data(), got.size()));
  EXPECT_EQ(got, "hello");
  std::string rest(10, '\0');
  auto r = in.read_exact(rest.data(), rest.size());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "File error: early eof");
}

// Compares go through the JSON writer, so they cover key order and number spelling too.
std::string written(const ServerStatus& s) {
  json::Writer w;
  write_server_status(w, s);
  return w.take();
}

TEST(PingStatus, StatusTextsGiveTheirFieldsOrTheDefaults) {
  // What a missing or unusable field becomes. The latency is 0 because reading a text measures
  // nothing.
  const std::string defaults =
      R"({"latencyMs":0,"version":"","protocol":-1,"playersOnline":0,"playersMax":0,)"
      R"("motd":null,"favicon":null})";
  struct Case {
    std::string status;
    std::string reply;
  };
  // Valid JSON that isn't an object is no error: it gives the defaults. A favicon must be a string
  // with the PNG prefix; its \n are removed but a \r stays, so AAAA\nBBBB\r\nCC\n becomes
  // AAAABBBB\rCC.
  const std::vector<Case> cases = {
      {"{}", defaults},
      {" [1,2] ", defaults},
      {"42", defaults},
      {R"({"version":{"name":"1.20.1","protocol":763},"players":{"online":-3,"max":100}})",
       R"({"latencyMs":0,"version":"1.20.1","protocol":763,"playersOnline":-3,"playersMax":100,)"
       R"("motd":null,"favicon":null})"},
      // Fractions, exponents, numbers beyond 64 bits and wrong types count as missing.
      {R"({"version":{"name":5,"protocol":1e2},"players":{"online":12.0,"max":9223372036854775808}})",
       defaults},
      {R"({"version":{"protocol":9223372036854775807},"players":{"online":-9223372036854775808}})",
       R"({"latencyMs":0,"version":"","protocol":9223372036854775807,)"
       R"("playersOnline":-9223372036854775808,"playersMax":0,"motd":null,"favicon":null})"},
      // The description comes back as the server wrote it: member order, numbers as spelt.
      {R"({"description":{"text":"Hi","extra":[{"text":"!","bold":true,"z":1.50}],"a":null}})",
       R"({"latencyMs":0,"version":"","protocol":-1,"playersOnline":0,"playersMax":0,)"
       R"("motd":{"text":"Hi","extra":[{"text":"!","bold":true,"z":1.50}],"a":null},)"
       R"("favicon":null})"},
      {"{\"favicon\":\"data:image/png;base64,AAAA\\nBBBB\\r\\nCC\\n\"}",
       R"({"latencyMs":0,"version":"","protocol":-1,"playersOnline":0,"playersMax":0,)"
       R"("motd":null,"favicon":"data:image/png;base64,AAAABBBB\rCC"})"},
      {R"({"favicon":"data:image/jpeg;base64,AAAA"})", defaults},
      {R"({"favicon":{"data":"data:image/png;base64,AAAA"}})", defaults},
  };
  for (const Case& c : cases) {
    auto status = read_server_status(c.status);
    ASSERT_TRUE(status) << c.status;
    EXPECT_EQ(written(*status), c.reply) << c.status;
  }
}

TEST(PingStatus, TextThatIsNotJsonOrNotUtf8IsUnreadable) {
  // The last text is JSON in form, but 0xC3 opens a two-byte character and 0x28 can't continue
  // one.
  for (std::string text : {std::string("not json"), std::string("{\"a\":1} x"), std::string(""),
                           std::string("{\"description\":\"\xC3\x28\"}")}) {
    auto status = read_server_status(text);
    ASSERT_FALSE(status) << text;
    EXPECT_EQ(status.error().display(), "The server sent an unreadable status.");
  }
}

// Read value by value, a repeated key still counts with its last value, and
// the description is kept as the server wrote it, repeats and all.
TEST(PingStatus, ARepeatedKeyCountsWithItsLastValue) {
  // Ends inside the open quote of the version, so a reply that goes on with a quote has an empty
  // version.
  const std::string head = R"({"latencyMs":0,"version":")";
  // The last value replaces the earlier one whole. The second "version" has no name, so "a" is
  // forgotten; a last value of the wrong type gives the default, not the earlier good value.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"version":{"name":"a","protocol":1},"version":{"protocol":5}})",
       head + R"(","protocol":5,"playersOnline":0,"playersMax":0,"motd":null,"favicon":null})"},
      {R"({"version":{"name":"a","name":7},"players":{"online":3,"online":"x","max":2},"players":5})",
       head + R"(","protocol":-1,"playersOnline":0,"playersMax":0,"motd":null,"favicon":null})"},
      {R"({"description":"a","description":{"text":"b","text":"c"},"favicon":"data:image/png;base64,A","favicon":1})",
       head + R"(","protocol":-1,"playersOnline":0,"playersMax":0,)"
              R"("motd":{"text":"b","text":"c"},"favicon":null})"},
  };
  for (const auto& [status, reply] : cases) {
    auto read = read_server_status(status);
    ASSERT_TRUE(read) << status;
    EXPECT_EQ(written(*read), reply) << status;
  }
}

// A description of numbers costs a node each as a tree: one of more values
// than one for every 16 bytes of the largest status is unreadable.
TEST(PingStatus, ADescriptionOfTooManyValuesIsUnreadable) {
  // The list opens with one 0 and the loop adds two bytes for each further number, so the count
  // given is exactly the list's length.
  auto status_of = [](std::size_t numbers) {
    std::string text = R"({"players":{"online":1},"description":{"text":"x","extra":[0)";
    text.reserve(text.size() + 2 * numbers + 8);
    for (std::size_t i = 1; i < numbers; ++i) text += ",0";
    return text + "]}}";
  };
  // The description, its text, its list and the list's numbers.
  auto within = read_server_status(status_of(kMaxDescriptionValues - 3));
  ASSERT_TRUE(within);
  EXPECT_EQ(within->players_online, 1);
  // Nearly two million bytes, yet within the size limit, so it is the number of values that gets
  // it refused.
  const std::string flood = status_of(999'000);
  EXPECT_LE(flood.size(), kMaxStatusBytes);
  for (const std::string& text : {status_of(kMaxDescriptionValues - 2), flood}) {
    auto refused = read_server_status(text);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(), "The server sent an unreadable status.");
  }
}

TEST(PingStatus, LatencyIsWholeMillisecondsCappedAtU32) {
  using namespace std::chrono;
  EXPECT_EQ(latency_ms(microseconds(12'999)), 12u);
  // Sixty days are 5'184'000'000 ms, more than 32 bits hold, so the result stops at the largest
  // value instead of wrapping round.
  EXPECT_EQ(latency_ms(hours(24 * 60)), 4'294'967'295u);
}

TEST(PreferredSrv, LowestPriorityThenFirstInTheAnswerWithoutTrailingDots) {
  // Priority 5 beats 10. Of the two with 5 the first wins, although the second has the greater
  // weight, 9: weights play no part.
  std::vector<SrvRecord> records = {
      {10, 0, 1000, "far.example"}, {5, 1, 2000, "near.example.."}, {5, 9, 3000, "other.example"}};
  auto best = preferred_srv(records);
  ASSERT_TRUE(best);
  EXPECT_EQ(best->port, 2000);
  EXPECT_EQ(best->target, "near.example");
  EXPECT_FALSE(preferred_srv({}));
}

}  // namespace
}  // namespace quarn
