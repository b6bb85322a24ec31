// The server list ping against loopback servers that answer, misbehave or
// stay silent, with limits shortened to milliseconds (but in one case).

#include "servers/ping.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "servers/ping_protocol.hpp"
#include "support/fake_mc_server.hpp"

namespace quarn {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::FakeMcServer;
using testing::McFault;
using testing::McScript;

// Short limits, for a test that waits for one to pass; the others ping with
// the shipped limits, which a loaded machine keeps on loopback.
PingOptions quick() {
  // The limits are given by position, so reordering the members of PingLimits would change them
  // here. A test that needs another value sets it by name on its own copy.
  PingOptions o;
  o.limits = PingLimits{300ms, 1000ms, 400ms, 200ms};
  return o;
}

// The port is written out, so the ping goes to this server and not to a default port.
std::string at(const FakeMcServer& server) {
  return "localhost:" + std::to_string(server.port());
}

long long ms_since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(Ping, AnswersWithTheStatusAfterTheHandshakeAndPing) {
  FakeMcServer server;
  const PingOptions o;
  auto status = server_list_ping(at(server), o);
  ASSERT_TRUE(status) << status.error().display();
  EXPECT_EQ(status->version, "1.20.1");
  EXPECT_EQ(status->protocol, 763);
  EXPECT_EQ(status->players_online, 3);
  EXPECT_EQ(status->players_max, 20);
  // The pong did come: the latency stays below the time allowed for it.
  EXPECT_LT(status->latency_ms, static_cast<std::uint64_t>(o.limits.pong.count()));
  const std::uint16_t p = server.port();
  // The length 17 is needed because the second byte is zero and would end a C string. 0x13 is 19:
  // id 1, version 5, host length 1, "localhost" 9, port 2 and next state 1.
  std::string handshake = std::string("\x13\x00\xFF\xFF\xFF\xFF\x0F\x09localhost", 17) +
                          static_cast<char>(p >> 8) + static_cast<char>(p & 0xFF) + "\x01" +
                          std::string("\x01\x00", 2);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0], handshake);
  EXPECT_EQ(server.pings(), std::vector<std::string>{ping_packet()});
}

TEST(Ping, MisbehavingServersGiveTheirMessages) {
  struct Case {
    McFault fault;
    std::string error;
  };
  const std::vector<Case> cases = {
      {McFault::Silent, "The server didn't answer in time."},
      {McFault::PacketIdOne, "The server sent an unexpected response."},
      {McFault::Length2000001, "The server sent an oversized response."},
      {McFault::SixByteVarInt, "The server sent an invalid response."},
      {McFault::NotJson, "The server sent an unreadable status."},
      {McFault::EarlyClose, "File error: early eof"},
  };
  for (const Case& c : cases) {
    FakeMcServer server(McScript{.fault = c.fault});
    auto status =
        server_list_ping(at(server), c.fault == McFault::Silent ? quick() : PingOptions{});
    ASSERT_FALSE(status) << c.error;
    EXPECT_EQ(status.error().display(), c.error);
  }
}

// The largest size accepted; one byte more is the oversized case above. In the expected length, 18
// is what {"description":""} takes, and 2 puts back the quotes of the text: 1'999'984.
TEST(Ping, AStatusOfExactly2000000BytesIsRead) {
  FakeMcServer server(McScript{.fault = McFault::Length2000000});
  auto status = server_list_ping(at(server), PingOptions{});
  ASSERT_TRUE(status) << status.error().display();
  // The description, a text, written back with its quotes.
  EXPECT_EQ(status->motd.size(), 2'000'000u - 18 + 2);
}

TEST(Ping, WithoutAPongTheLatencyIsTheStatusRoundTrip) {
  FakeMcServer server(McScript{.fault = McFault::NoPong, .delay = 80ms});
  // The pong's own wait is long beside the round trip, however slow the
  // machine makes that.
  PingOptions o = quick();
  o.limits.pong = 1000ms;
  // Must be longer than the 80 ms delay and the 1000 ms pong wait together. Otherwise the exchange
  // deadline would pass first and the ping would fail.
  o.limits.exchange = 3000ms;
  auto start = Clock::now();
  auto status = server_list_ping(at(server), o);
  ASSERT_TRUE(status) << status.error().display();
  EXPECT_GE(ms_since(start), 80 + 1000);
  // At least the server's delay but less than the pong wait, so the time spent waiting for the
  // pong isn't counted.
  EXPECT_GE(status->latency_ms, 80u);
  EXPECT_LT(status->latency_ms, 1000u);
}

TEST(Ping, TheExchangeDeadlinePassingDuringThePongIsATimeOut) {
  FakeMcServer server(McScript{.fault = McFault::NoPong});
  PingOptions o = quick();
  // Far beyond the exchange limit that quick() sets, so that one passes first. The ping then fails
  // even though the status has arrived, unlike a pong that is merely missing.
  o.limits.pong = 5000ms;
  auto start = Clock::now();
  auto status = server_list_ping(at(server), o);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().display(), "The server didn't answer in time.");
  EXPECT_LT(ms_since(start), 2000);
}

TEST(Ping, ConnectionFailures) {
  // Connecting to this one gets no answer, neither accepted nor refused, so the connect limit has
  // to end the attempt. It is declared outside the loop to last through the cases.
  testing::FullBacklog backlog;
  struct Case {
    std::string address;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"127.0.0.1:" + std::to_string(testing::unused_tcp_port()),
       "The server refused the connection."},
      {"127.0.0.1:" + std::to_string(backlog.port()), "The server didn't answer in time."},
      // An empty host, as "[]" parses, reaches nothing.
      {"[]:25565", "Couldn't reach the server. Check the address."},
      {"", "Enter a server address, like play.example.com"},
  };
  for (const Case& c : cases) {
    PingOptions o = quick();
    o.limits.connect = 300ms;
    auto start = Clock::now();
    auto status = server_list_ping(c.address, o);
    ASSERT_FALSE(status) << c.address;
    EXPECT_EQ(status.error().display(), c.error) << c.address;
    EXPECT_LT(ms_since(start), 1000) << c.address;
  }
}

// The resolvers take C strings; a host that the bracket form lets through
// with a NUL inside must not reach them as a shorter name.
TEST(Ping, AHostWithANulByteIsNeverLookedUpOrConnectedTo) {
  FakeMcServer server;
  std::string address = "[127.0.0.1" + std::string(1, '\0') + "x]:" + std::to_string(server.port());
  auto status = server_list_ping(address, quick());
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().display(), "Couldn't reach the server. Check the address.");
  EXPECT_EQ(server.connections(), 0u);
}

TEST(Ping, PlayersOnlineForThePresenceWithinItsOwnDeadline) {
  FakeMcServer good;
  EXPECT_EQ(ping_players_online(at(good), 2000ms).value(), 3);
  FakeMcServer silent(McScript{.fault = McFault::Silent});
  auto start = Clock::now();
  // The caller's one limit bounds the whole call; the shipped limits would keep it waiting for
  // seconds.
  auto online = ping_players_online(at(silent), 300ms);
  ASSERT_FALSE(online);
  EXPECT_EQ(online.error().display(), "The server didn't answer in time.");
  EXPECT_LT(ms_since(start), 1500);
}

TEST(Ping, ASilentServerTimesOutAfterSevenSecondsWithTheRealLimits) {
  FakeMcServer server(McScript{.fault = McFault::Silent});
  auto start = Clock::now();
  // No options are passed, so the shipped limits apply. The lower bound catches a limit that was
  // shortened by mistake, the upper one a wait that goes on past it.
  auto status = server_list_ping(at(server));
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().display(), "The server didn't answer in time.");
  EXPECT_GE(ms_since(start), 7000);
  EXPECT_LT(ms_since(start), 8500);
}

}  // namespace
}  // namespace quarn
