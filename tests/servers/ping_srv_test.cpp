// Finding the server through its SRV records, with the resolver pointed at a
// loopback DNS server.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "servers/ping.hpp"
#include "servers/ping_protocol.hpp"
#include "support/fake_dns.hpp"
#include "support/fake_mc_server.hpp"

namespace quarn {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::FakeDns;
using testing::FakeMcServer;
using testing::FakeSrv;

constexpr const char* kSrvName = "_minecraft._tcp.play.test";

class PingSrv : public ::testing::Test {
 protected:
  FakeDns dns;
  FakeMcServer first;
  FakeMcServer second;
  PingOptions options;

  void SetUp() override {
    auto resolver = SrvResolver::with_servers(dns.servers());
    ASSERT_TRUE(resolver) << resolver.error().display();
    options.resolver = std::move(*resolver);
    options.limits = PingLimits{};
    options.default_port = first.port();
  }

  void ping_ok(const std::string& address) {
    auto status = server_list_ping(address, options);
    ASSERT_TRUE(status) << address << ": " << status.error().display();
  }
};

TEST_F(PingSrv, TheLowestPriorityWinsThenTheFirstInTheAnswer) {
  struct Case {
    std::vector<FakeSrv> records;
    bool second_wins;
  };
  const std::vector<Case> cases = {
      {{{10, 0, first.port(), "localhost"}, {5, 0, second.port(), "localhost"}}, true},
      {{{5, 9, first.port(), "localhost"}, {5, 0, second.port(), "localhost"}}, false},
      // A target written with its final dot is the same name.
      {{{1, 0, second.port(), "localhost."}}, true},
  };
  for (const Case& c : cases) {
    dns.answer(kSrvName, c.records);
    std::size_t before_first = first.connections(), before_second = second.connections();
    ping_ok("play.test");
    const FakeMcServer& winner = c.second_wins ? second : first;
    EXPECT_EQ(first.connections() - before_first, c.second_wins ? 0u : 1u);
    EXPECT_EQ(second.connections() - before_second, c.second_wins ? 1u : 0u);
    // The handshake names the host as typed, with the port of the record.
    EXPECT_EQ(winner.requests().back(), status_request("play.test", winner.port()));
  }
  EXPECT_EQ(dns.questions(), std::vector<std::string>(3, kSrvName));
}

TEST_F(PingSrv, NoRecordsOrASilentServerFallBackToTheDefaultPort) {
  ping_ok("localhost");
  EXPECT_EQ(dns.questions(), std::vector<std::string>{"_minecraft._tcp.localhost"});
  EXPECT_EQ(first.requests().back(), status_request("localhost", first.port()));

  dns.set_silent(true);
  options.limits.srv = 300ms;
  auto start = Clock::now();
  ping_ok("localhost");
  auto took = Clock::now() - start;
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 1300ms);
  EXPECT_EQ(first.connections(), 2u);
}

TEST_F(PingSrv, PortsAndAddressLiteralsMakeNoLookup) {
  FakeMcServer v6(testing::McScript{}, "::1");
  ping_ok("localhost:" + std::to_string(second.port()));
  ping_ok("127.0.0.1");
  options.default_port = v6.port();
  ping_ok("[::1]");
  EXPECT_TRUE(dns.questions().empty());
  EXPECT_EQ(v6.requests().back(), status_request("::1", v6.port()));
}

TEST_F(PingSrv, AHostWithANulByteIsNeverAskedAbout) {
  dns.answer("_minecraft._tcp.localhost", {{1, 0, first.port(), "localhost"}});
  auto status = server_list_ping("[localhost" + std::string(1, '\0') + "x]", options);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().display(), "Couldn't reach the server. Check the address.");
  EXPECT_TRUE(dns.questions().empty());
  EXPECT_EQ(first.connections(), 0u);
}

// "[]" parses to an empty host; its ping looks for nothing and reaches nothing.
TEST_F(PingSrv, AnEmptyHostReachesNothing) {
  auto status = server_list_ping("[]", options);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().display(), "Couldn't reach the server. Check the address.");
  EXPECT_EQ(first.connections(), 0u);
}

// Each lookup has its own channel: pings whose answers come late wait for
// them side by side, not one after another (which would leave all but the
// first few past their lookup limit).
TEST_F(PingSrv, SlowAnswersToManyPingsArriveSideBySide) {
  dns.answer(kSrvName, {{1, 0, second.port(), "localhost"}});
  // One after another, the answers would come past the lookup limit from
  // the eleventh on; side by side, each has ten times its wait to spare.
  options.limits.srv = 3000ms;
  dns.set_delay(300ms);
  std::vector<std::future<Result<ServerStatus>>> pings;
  for (int i = 0; i < 20; ++i)
    pings.push_back(
        std::async(std::launch::async, [this] { return server_list_ping("play.test", options); }));
  for (auto& p : pings) EXPECT_TRUE(p.get());
  EXPECT_EQ(second.connections(), 20u);
  EXPECT_EQ(first.connections(), 0u);
}

}  // namespace
}  // namespace quarn
