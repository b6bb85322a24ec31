/*
 * Drives the Discord IPC client from connecting to reading single frames. connect_discord tries
 * the numbered sockets in a directory and shakes hands, and the client it returns goes to
 * send_activity, which reports Discord's answer. Most tests talk to a fake whose mode sets how it
 * behaves; the last one writes raw bytes to a plain Unix socket to reach sizes and bodies at the
 * edge of what read_frame takes.
 */
#include "discord/ipc_client.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <thread>

#include "support/fake_discord.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

using testing::FakeDiscord;
using Mode = FakeDiscord::Mode;

constexpr const char* kAppId = "1234567890123456789";

TEST(DiscordIpc, HandshakeOnTheFirstIndexThatAnswersThenActivities) {
  testing::TempDir dir;
  // Nothing listens at indexes 0 to 2, so the client has to get past three failed attempts first.
  FakeDiscord discord(dir.path(), 3, Mode::Chatty);
  auto c = connect_discord(kAppId, dir.path());
  ASSERT_TRUE(c) << c.error().display();
  ASSERT_EQ(discord.handshakes().size(), 1u);
  EXPECT_EQ(discord.handshakes()[0], json::Value({{"v", 1}, {"client_id", kAppId}}));

  json::Value activity = {{"type", 0}, {"details", "In the launcher"}};
  ASSERT_TRUE(send_activity(**c, activity));
  ASSERT_TRUE(send_activity(**c, std::nullopt));
  auto reqs = discord.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0]["cmd"], "SET_ACTIVITY");
  EXPECT_EQ(reqs[0]["args"]["pid"], ::getpid());
  EXPECT_EQ(reqs[0]["args"]["activity"], activity);
  EXPECT_EQ(reqs[0]["nonce"].get<std::string>().size(), 36u);
  EXPECT_TRUE(reqs[1]["args"]["activity"].is_null());
  // Pings were answered with their own body while the request waited; the
  // last pong may reach the fake after the reply was read.
  EXPECT_TRUE(discord.wait_pongs(2));
  EXPECT_EQ(discord.pongs(), (std::vector<json::Value>{{{"ping", 7}}, {{"ping", 7}}}));
}

TEST(DiscordIpc, RefusalsAndMissingSockets) {
  testing::TempDir dir;
  auto none = connect_discord(kAppId, dir.path());
  ASSERT_FALSE(none);
  EXPECT_NE(none.error().display().find("No such file or directory"), std::string::npos);

  {
    FakeDiscord discord(dir.path(), 0, Mode::Refuse);
    auto c = connect_discord(kAppId, dir.path());
    ASSERT_FALSE(c);
    // Every index is tried; the error is the last attempt's.
    EXPECT_NE(c.error().display().find("No such file or directory"), std::string::npos);
    EXPECT_EQ(discord.handshakes().size(), 1u);
  }
  {
    // Index 9 is the last one tried, so no later missing socket replaces the refusal as the
    // reported error.
    FakeDiscord discord(dir.path(), 9, Mode::Refuse);
    auto c = connect_discord(kAppId, dir.path());
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error().display(), "Discord refused the connection: bad client");
  }
  // This mode lets the handshake through and turns down the command, so the failure shows up in
  // send_activity instead.
  FakeDiscord discord(dir.path(), 0, Mode::Reject);
  auto c = connect_discord(kAppId, dir.path());
  ASSERT_TRUE(c);
  auto s = send_activity(**c, json::Value::object());
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().display(), "no such app");
}

TEST(DiscordIpc, APeerThatNeverAnswersHitsTheBound) {
  testing::TempDir dir;
  // At index 9 again, so that the timeout is the error that comes back.
  FakeDiscord discord(dir.path(), 9, Mode::Silent);
  DiscordLimits limits;
  limits.frame = std::chrono::milliseconds(100);
  auto start = std::chrono::steady_clock::now();
  auto c = connect_discord(kAppId, dir.path(), limits);
  ASSERT_FALSE(c);
  EXPECT_NE(c.error().display().find("timed out"), std::string::npos);
  // Far above the 100 ms limit to leave room for a slow machine, yet it still fails if the limit
  // is ignored.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(DiscordIpc, FrameSizeLimitAndBrokenBodies) {
  testing::TempDir dir;
  auto path = (dir / "discord-ipc-0").string();
  int lfd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(lfd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(lfd, 1), 0);
  // The listen backlog lets this connect finish before accept is called, so one thread can do
  // both.
  auto sock = LocalSocket::connect_own(path);
  ASSERT_TRUE(sock);
  int peer = ::accept(lfd, nullptr, nullptr);
  DiscordClient c(std::move(*sock));
  // The length is passed apart from the body so that a frame can announce a size it doesn't carry.
  // Both header numbers go out lowest byte first: 1 becomes 01 00 00 00.
  auto send_raw = [&](std::uint32_t op, std::uint32_t len, const std::string& body) {
    std::string f;
    for (std::uint32_t v : {op, len})
      for (int i = 0; i < 4; ++i) f.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    f += body;
    ASSERT_EQ(::write(peer, f.data(), f.size()), static_cast<ssize_t>(f.size()));
  };
  // A digit followed by spaces is still valid JSON, so a frame of exactly the largest size parses
  // to 1.
  std::string big(kMaxDiscordFrame, ' ');
  big[0] = '1';
  // A frame this large may not fit the socket's buffer, and the write would then block until
  // read_frame drains it, so it needs its own thread.
  std::thread writer([&] { send_raw(1, kMaxDiscordFrame, big); });
  auto r = read_frame(c);
  // Joined before the assertion, which may leave the test: destroying a thread that is still
  // joinable ends the process.
  writer.join();
  ASSERT_TRUE(r) << r.error().display();
  EXPECT_EQ(r->second, 1);
  // The length is right but the body isn't JSON: the read succeeds with a null value, and the next
  // frame still starts in the right place.
  send_raw(1, 5, "nope!");
  r = read_frame(c);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->second.is_null());
  // Only the header is sent, so the refusal has to come from the announced length alone.
  send_raw(1, kMaxDiscordFrame + 1, "");
  r = read_frame(c);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().detail(), "Discord sent an oversized frame");
  // Three of ten announced bytes and then a close, so the stream ends in the middle of the body.
  send_raw(1, 10, "abc");
  ::close(peer);
  r = read_frame(c);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().detail(), "early eof");
  ::close(lfd);
}

}  // namespace
}  // namespace quarn
