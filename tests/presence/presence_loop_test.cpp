/*
 * Runs the presence loop on its own thread against a fake Discord whose socket lies in the test's
 * temporary directory, and checks the activities that arrive there. A test changes the shared app
 * state (sessions, settings, the server seam), and the loop turns it into requests, read back by
 * index in the order they were sent. Config and seam are set before start(), as the loop takes
 * them from there. The last case runs no loop: it puts a connection into the state itself and
 * clears the status over it.
 */
#include "presence/presence_loop.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "commands/contexts.hpp"
#include "presence/presence_session.hpp"
#include "presence/presence_state.hpp"
#include "servers/server_seam.hpp"
#include "state/settings_store.hpp"
#include "support/fake_discord.hpp"
#include "support/temp_dir.hpp"
#include "support/test_state.hpp"
#include "support/wait_until.hpp"

namespace quarn {
namespace {

using testing::FakeDiscord;

class PresenceLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    config.socket_dir = app.dir.path();
    // No gap between updates, so quick changes needn't wait for one another.
    config.min_gap = std::chrono::milliseconds(0);
    // The fixture and the config share one flag, so setting it in TearDown reaches the running
    // loop.
    config.stop = stop;
  }
  // The flag is set before the wake, so the woken loop finds it. The join must come before the
  // members go: the thread uses app and config through this, and destroying a joinable std::thread
  // ends the process.
  void TearDown() override {
    stop->store(true);
    app.state->presence->wake();
    if (loop.joinable()) loop.join();
  }
  void start() {
    loop = std::thread([this] { run_presence_loop(*presence_sources(*app.state), config); });
  }
  void add_session(std::string id, std::string label, PresencePlace place, std::int64_t start) {
    app.state->presence->show(PresenceSession{id, label, place, start});
  }
  // A helper that returns a value can't use ASSERT, so a missing request is recorded as a failure
  // and gives null instead of an index past the end.
  json::Value activity(const FakeDiscord& d, std::size_t i) {
    EXPECT_TRUE(d.wait_requests(i + 1));
    auto r = d.requests();
    return r.size() > i ? r[i]["args"]["activity"] : json::Value();
  }

  testing::TestApp app;
  PresenceConfig config;
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  std::thread loop;
};

TEST_F(PresenceLoop, LauncherThenGameThenServerAndOnlyChangesAreSent) {
  FakeDiscord discord(app.dir.path(), 0, FakeDiscord::Mode::Ready);
  // The server list's own reading of servers.json names the server; only
  // the ping is stood in for.
  testing::write_text(app.state->data_dir / "servers.json", R"({
    "custom": [
      {"id": "0123456789abcdef0123456789abcdef", "name": "Other", "address": "other.org",
       "addedAt": 2},
      {"id": "fedcba9876543210fedcba9876543210", "name": "Example",
       "address": "play.example.org:25565", "addedAt": 1}
    ],
    "hidden": []
  })");
  // Every round on a server asks for its players: a count of the rounds.
  config.server_recheck = std::chrono::milliseconds(0);
  auto pings = std::make_shared<std::atomic<int>>(0);
  // Copied so that the seam's other functions stay real; the shared one is const and is replaced
  // whole.
  ServerSeam servers = *app.state->seams.servers;
  servers.players_online = [pings](std::string_view, std::chrono::milliseconds) {
    ++*pings;
    return Result<std::int64_t>(5);
  };
  app.state->seams.servers = std::make_shared<const ServerSeam>(std::move(servers));
  start();
  auto first = activity(discord, 0);
  EXPECT_EQ(first["details"], "In the launcher");
  EXPECT_EQ(first["state"], std::string("Quarn v") + QUARN_VERSION);
  EXPECT_EQ(first["type"], 0);
  EXPECT_EQ(first["assets"], json::Value({{"large_image", "quarn"},
                                          {"large_text", std::string("Quarn v") + QUARN_VERSION}}));
  EXPECT_EQ(first["buttons"][0]["label"], "Get Quarn");
  EXPECT_EQ(discord.handshakes().size(), 1u);

  // The start is in milliseconds and is sent in whole seconds, cut rather than rounded:
  // 1'700'000'000'999 gives 1'700'000'000.
  add_session("a", "Minecraft 1.21.1 with Fabric", PresencePlace::menu(), 1'700'000'000'999);
  auto game = activity(discord, 1);
  EXPECT_EQ(game["details"], "Playing Minecraft 1.21.1 with Fabric");
  EXPECT_EQ(game["state"], "In the main menu");
  EXPECT_EQ(game["timestamps"]["start"], 1'700'000'000);

  // The name is found despite the capitals, the final dot and the port left out. "Playing " and
  // 200 letters make 208 bytes, cut to 128.
  add_session("b", std::string(200, 'x'), PresencePlace::server("PLAY.Example.org."), 0);
  auto server = activity(discord, 2);
  EXPECT_EQ(server["state"], "On Example \u00B7 5 online");
  EXPECT_EQ(server["details"].get<std::string>().size(), 128u);

  // Nothing changed: nothing is written. A round has ended once the next
  // one has asked for the players; each wake waits for the round before.
  for (int round = 1, before = pings->load(); round <= 2; ++round) {
    app.state->presence->wake();
    ASSERT_TRUE(testing::wait_until([&] { return pings->load() >= before + round; }));
  }
  EXPECT_EQ(discord.requests().size(), 3u);

  (void)update_settings(folders(*app.state), [](Settings& s) { s.discord_show_server = false; });
  app.state->presence->wake();
  EXPECT_EQ(activity(discord, 3)["state"], "On a server");

  // Turning presence off clears the status and closes the connection.
  (void)update_settings(folders(*app.state), [](Settings& s) { s.discord_presence = false; });
  app.state->presence->wake();
  // The connection leaves its slot before the clear is sent over it.
  EXPECT_TRUE(activity(discord, 4).is_null());
  EXPECT_FALSE(app.state->presence->connection.copy());
}

TEST_F(PresenceLoop, AnUnknownServerWithoutPlayersShowsItsAddress) {
  FakeDiscord discord(app.dir.path(), 0, FakeDiscord::Mode::Ready);
  ServerSeam servers;
  servers.players_online = [](std::string_view, std::chrono::milliseconds) {
    return Result<std::int64_t>(0);
  };
  app.state->seams.servers = std::make_shared<const ServerSeam>(std::move(servers));
  // Added before the loop starts, so request 0 is already the game and not the launcher. With no
  // saved server to name it, the address shows with its port, and a count of 0 is left out.
  add_session("a", "Minecraft 1.21", PresencePlace::server("mc.example.net:25570"), 0);
  start();
  EXPECT_EQ(activity(discord, 0)["state"], "On mc.example.net:25570");
}

TEST_F(PresenceLoop, ClearOnExitGivesUpWithinItsDeadline) {
  // Real time: a Discord that stops answering after the handshake holds the
  // exit for no longer than the deadline.
  FakeDiscord discord(app.dir.path(), 0, FakeDiscord::Mode::HandshakeOnly);
  auto c = connect_discord(kDiscordAppId, app.dir.path());
  ASSERT_TRUE(c);
  app.state->presence->connection.replace(std::shared_ptr<DiscordClient>(std::move(*c)));
  auto begin = std::chrono::steady_clock::now();
  clear_presence(app.state->presence.get(), std::chrono::milliseconds(1000));
  auto took = std::chrono::steady_clock::now() - begin;
  // The lower bound shows that the call really waited for an answer; the upper one, that it gave
  // up.
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::milliseconds(1500));
  ASSERT_TRUE(discord.wait_requests(1));
  EXPECT_TRUE(discord.requests()[0]["args"]["activity"].is_null());
  // The connection is dropped even though the clear went unanswered.
  EXPECT_FALSE(app.state->presence->connection.copy());
}

}  // namespace
}  // namespace quarn
