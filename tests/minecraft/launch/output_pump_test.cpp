/*
 * Feeds log lines to the output pump and checks what it makes of them: batched events for the
 * window, a tail for the exit report, presence changes, and memories of mobs, biomes and
 * advancements. The pump runs on its own thread, takes lines from a queue and returns the tail
 * once the queue is closed, so a test sends, closes and then collects. Memories go through
 * replaceable functions, which the fixture sets to recorders before a pump starts. The book of
 * sightings is a file that outlives a single run.
 */
#include "minecraft/launch/output_pump.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "commands/contexts.hpp"
#include "minecraft/launch/log_markers.hpp"
#include "minecraft/launch/memory_seam.hpp"
#include "presence/presence_state.hpp"
#include "state/settings_store.hpp"
#include "support/test_state.hpp"
#include "support/wait_until.hpp"

namespace quarn {
namespace {

using Place = PresencePlace;

TEST(PresenceLines, PlacesReadFromTheLog) {
  // The port is left out when it is 25565 and kept otherwise, with +0080 read as 80. The host ends
  // at the last comma, so "a,b" stays whole. A port above 65535, a space in the host or a missing
  // comma gives no place. After the presence marker, a server without an address or an unknown
  // word gives a server with an empty address.
  struct Case {
    const char* line;
    std::optional<Place> place;
  } cases[] = {
      {"[Server thread/INFO]: Stopping server  ", Place::menu()},
      {"Starting integrated minecraft server version 1.21", Place::singleplayer()},
      {"Connecting to 192.168.1.20, 25565", Place::server("192.168.1.20")},
      {"Connecting to 192.168.1.20, 25566", Place::server("192.168.1.20:25566")},
      {"Connecting to a,b, +0080", Place::server("a,b:80")},
      {"Connecting to 192.168.1.20, 70000", std::nullopt},
      {"Connecting to my host, 25565", std::nullopt},
      {"Connecting to 192.168.1.20:25565", std::nullopt},
      {"Quarn presence: menu", Place::menu()},
      {"Quarn presence: world", Place::singleplayer()},
      {"Quarn presence: server  play.example.org ", Place::server("play.example.org")},
      {"Quarn presence: server", Place::server("")},
      {"Quarn presence: server   ", Place::server("")},
      {"Quarn presence: other thing", Place::server("")},
      // Other players' chat cannot move the presence.
      {"[CHAT] <bob> Quarn presence: server evil.example", std::nullopt},
      {"[CHAT] <bob> Connecting to evil.example, 25565", std::nullopt},
      {"[CHAT] <bob> Starting integrated minecraft server", std::nullopt},
      {"[CHAT] <bob> Stopping server", std::nullopt},
      {"an ordinary line", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_presence_line(c.line), c.place) << c.line;
}

// Collects what the pump passes on. Advancements are flattened into one string, with a dash for an
// absent value, so a whole run can be compared as a list.
struct Recorded {
  std::vector<MomentEvent> memories;
  std::vector<std::string> advancements;  // "id|frame|title|description|spot"
};

class PumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The functions write to the fixture through its this pointer. That holds because the tests
    // collect the pump's result, and so wait for its end, before the fixture goes away.
    MemorySeam h;
    h.record_memory = [this](PlayContext&, MomentEvent e) { rec.memories.push_back(e); };
    h.find_advancement = [this](PlayContext&, std::optional<std::string> id, AdvancementFrame f,
                                std::string title, std::optional<std::string> d,
                                std::optional<Spot> spot) {
      rec.advancements.push_back(id.value_or("-") + "|" + std::to_string(static_cast<int>(f)) +
                                 "|" + title + "|" + d.value_or("-") + "|" +
                                 (spot ? spot->dimension : "-"));
    };
    // Reads the member at the time of the call, so a test can change or clear the world after
    // SetUp.
    h.current_world = [this](const std::filesystem::path&, std::int64_t) { return world; };
    app.state->seams.memories = std::make_shared<const MemorySeam>(std::move(h));
    auto s = std::make_shared<GameSession>();
    s->instance.id = "inst";
    s->game_dir = app.dir / "game";
    s->player_name = "Steve";
    session = s;
  }
  // Feeds the lines, closes the output and returns the pump's tail.
  std::vector<std::string> run(const std::vector<std::string>& lines, PumpOptions opts = slow()) {
    auto output = std::make_shared<GameOutput>();
    // The pump gets its own thread because it blocks on the queue until lines come or the queue
    // closes.
    auto pumped = std::async(std::launch::async, [&] {
      return pump_game_output(game_host(*app.state), "inst", session, matchers, output, nullptr,
                              opts);
    });
    for (const auto& l : lines) output->send(GameLogLine{"INFO", std::nullopt, l, 1});
    // Closing is what ends the pump. Without it the get() below would wait forever.
    output->close();
    return pumped.get();
  }
  // A tick of one hour does not come up during a test, so batches are cut by their size or by the
  // end of the output alone and their number is predictable.
  static PumpOptions slow() {
    PumpOptions o;
    o.tick = std::chrono::hours(1);
    return o;
  }
  std::vector<json::Value> log_events() {
    std::vector<json::Value> out;
    for (const auto& e : app.shell->events_named("game://log"))
      out.push_back(*json::parse_value(e.payload));
    return out;
  }

  testing::TestApp app;
  Recorded rec;
  std::optional<std::string> world = "W1";
  std::shared_ptr<const GameSession> session;
  std::shared_ptr<MatcherSlot> matchers = std::make_shared<MatcherSlot>();
};

TEST_F(PumpTest, BatchesOf400AndTheRestAtTheEndWithTheLast40Texts) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 1000; ++i) lines.push_back("line " + std::to_string(i));
  auto tail = run(lines);
  auto events = log_events();
  // 1000 lines make two full batches of 400 and a rest of 200 that is sent when the output closes.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0]["lines"].size(), 400u);
  EXPECT_EQ(events[1]["lines"].size(), 400u);
  EXPECT_EQ(events[2]["lines"].size(), 200u);
  // Compared as raw text, because the order of the keys and the explicit null for the thread are
  // part of what is checked.
  auto raw = app.shell->events_named("game://log")[0].payload;
  EXPECT_TRUE(raw.starts_with(R"({"instanceId":"inst","lines":[{"level":"INFO","thread":null,)"
                              R"("text":"line 1","time":1},{"level")"))
      << raw.substr(0, 120);
  ASSERT_EQ(tail.size(), 40u);
  // The last 40 of 1000 begin at 961. With fewer than 40 lines the tail is simply all of them, as
  // the short run below shows.
  EXPECT_EQ(tail.front(), "line 961");
  EXPECT_EQ(tail.back(), "line 1000");
  EXPECT_EQ(run({"a", "b", "c"}), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(PumpTest, AQuietGameEmitsNothingAndATickSendsWhatCame) {
  PumpOptions fast;
  fast.tick = std::chrono::milliseconds(20);
  auto output = std::make_shared<GameOutput>();
  auto pumped = std::async(std::launch::async, [&] {
    return pump_game_output(game_host(*app.state), "inst", session, matchers, output, nullptr,
                            fast);
  });
  // Long enough for about three ticks, so an empty batch sent on a tick would show up here.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_TRUE(log_events().empty());
  output->send(GameLogLine{"INFO", std::nullopt, "x", 1});
  EXPECT_TRUE(testing::wait_until([&] { return !log_events().empty(); }));
  EXPECT_EQ(log_events().size(), 1u);
  output->close();
  pumped.get();
  // The line has already been sent by the tick, so closing finds nothing left and adds no empty
  // event.
  EXPECT_EQ(log_events().size(), 1u);
}

TEST_F(PumpTest, PlaceChangesUpdateTheSessionAndWakeThePresenceOnce) {
  PresenceState& presence = *app.state->presence;
  presence.show(PresenceSession{"inst", "Minecraft 1.21", {}, 1});
  ASSERT_TRUE(presence.wait_for(std::chrono::milliseconds(0)));  // the show's own wake-up
  run({"Starting integrated minecraft server", "Starting integrated minecraft server",
       "[CHAT] <bob> Quarn presence: server evil"});
  EXPECT_EQ(presence.newest()->place, Place::singleplayer());
  // The first wait uses up the one wake-up and the second finds none. The repeated line names the
  // place already shown and the chat line is ignored, so neither causes another.
  EXPECT_TRUE(presence.wait_for(std::chrono::milliseconds(0)));
  EXPECT_FALSE(presence.wait_for(std::chrono::milliseconds(0)));
}

TEST_F(PumpTest, MobSightingsOncePerScopeAndBiomes) {
  // Has a fractional y and a z too large for 64 bits. Both come out as 0 in the recorded spot, and
  // the sighting itself still counts.
  const std::string warden =
      R"(Quarn moment: {"id":"minecraft:warden","kind":"mob","dimension":"minecraft:overworld","x":1,"y":2.5,"z":99999999999999999999})";
  // The warden counts once in the world and the deep dark once. The repeats, the chat line, the
  // zombie, the plains, the entry without an id and the broken JSON add nothing. Connecting to a
  // server opens a new scope, so the last warden counts again.
  run({warden, warden, "[CHAT] <bob> " + warden,
       R"(Quarn moment: {"id":"minecraft:zombie","kind":"mob"})",
       R"(Quarn moment: {"id":"minecraft:plains","kind":"biome","name":"Plains"})",
       R"(Quarn moment: {"id":"minecraft:deep_dark","kind":"biome"})",
       R"(Quarn moment: {"id":"minecraft:deep_dark","kind":"biome"})",
       R"(Quarn moment: {"kind":"mob"})", "Quarn moment: not json",
       "Connecting to play.example.org, 25565", warden});
  ASSERT_EQ(rec.memories.size(), 3u);
  EXPECT_EQ(rec.memories[0],
            (MomentEvent{"mob", "The Warden", "You came face to face with the Warden.",
                         "The Warden", "minecraft:warden",
                         Spot{"minecraft:overworld", std::nullopt, std::nullopt, 1, 0, 0}}));
  EXPECT_EQ(rec.memories[1].title, "The Deep Dark");  // biomes share the sightings book
  EXPECT_EQ(rec.memories[2].title, "The Warden");     // new on the server
  auto file = game_data_dir(folders(*app.state)) / "memories" / "sightings.json";
  auto map = *json::parse_value(testing::read_text(file));
  // A singleplayer scope is named by the instance and the world, a server scope by its address.
  // The zombie and the plains were not counted, so they are not in the book either.
  EXPECT_EQ(map["world:inst/W1"], json::Value({"minecraft:warden", "minecraft:deep_dark"}));
  EXPECT_EQ(map["server:play.example.org"], json::Value({"minecraft:warden"}));

  // Every biome counts once memoriesEveryAdvancement is on.
  (void)update_settings(folders(*app.state),
                        [](Settings& s) { s.memories_every_advancement = true; });
  rec.memories.clear();
  // The plains came up in the first run but were not written to the book, so this is still their
  // first time. The second biome has no name and is titled by its id.
  run({R"(Quarn moment: {"id":"minecraft:plains","kind":"biome","name":"Plains"})",
       R"(Quarn moment: {"id":"mod:glade","kind":"biome"})"});
  ASSERT_EQ(rec.memories.size(), 2u);
  EXPECT_EQ(rec.memories[0].description, "Your first time in Plains.");
  EXPECT_EQ(rec.memories[1].title, "mod:glade");
}

TEST_F(PumpTest, AnUnreadableSightingsFileIsKeptAndTheMobStillCounts) {
  auto file = game_data_dir(folders(*app.state)) / "memories" / "sightings.json";
  testing::write_text(file, "{broken");
  // With no world known, the scope falls back to the instance alone, as the key in the last check
  // shows.
  world.reset();
  run({R"(Quarn moment: {"id":"minecraft:allay","kind":"mob"})"});
  EXPECT_EQ(rec.memories.size(), 1u);
  // A book that cannot be parsed is left as it is. Writing a new one over it would destroy
  // whatever could still be recovered.
  EXPECT_EQ(testing::read_text(file), "{broken");
  std::filesystem::remove(file);
  run({R"(Quarn moment: {"id":"minecraft:allay","kind":"mob"})"});
  EXPECT_EQ(json::parse_value(testing::read_text(file))->dump(),
            R"({"instance:inst":["minecraft:allay"]})");
}

TEST_F(PumpTest, AdvancementsFromMomentsAndFromChat) {
  AdvancementMatchers m;
  m.patterns.push_back({"", " has made the advancement ", "", false, AdvancementFrame::Task});
  m.patterns.push_back(
      {"", " has completed the challenge ", "", false, AdvancementFrame::Challenge});
  // A chat line carries just the title. The id is looked up by title and the description by that
  // id, so the two maps must agree on the key.
  m.titles["Diamonds!"] = "story.mine_diamond";
  m.descriptions["story.mine_diamond"] = "Acquire diamonds";
  // Filled before the pump starts, so the chat lines below can be matched from the first one on.
  matchers->fill(m);
  // Ids lose the minecraft prefix but keep other namespaces, and slashes become dots. A moment
  // without a title uses its id, and one without a frame counts as a task, number 0. In chat a
  // rank before the player's name is accepted, but "xSteve" is another player. An unknown title is
  // kept without an id. The chat line after "Quarn moments: ready" adds no entry.
  run({R"(Quarn moment: {"id":"minecraft:nether/find_fortress","kind":"advancement","frame":"goal","dimension":"minecraft:the_nether"})",
       R"(Quarn moment: {"id":"mod:a/b","kind":"advancement","title":"T","description":"D"})",
       "[Render thread/INFO]: [CHAT] [VIP] Steve has made the advancement [Diamonds!]  ",
       "[CHAT] xSteve has made the advancement [Diamonds!]",
       "[CHAT] Steve has completed the challenge [Unknown]", "Quarn moments: ready",
       "[CHAT] Steve has made the advancement [Diamonds!]"});
  EXPECT_EQ(rec.advancements,
            (std::vector<std::string>{
                "nether.find_fortress|1|minecraft:nether/find_fortress|-|minecraft:the_nether",
                "mod:a.b|0|T|D|-", "story.mine_diamond|0|Diamonds!|Acquire diamonds|-",
                "-|2|Unknown|-|-"}));
}

TEST_F(PumpTest, TheAccessTokenIsHiddenInEveryFieldTheUiSees) {
  PumpOptions o = slow();
  o.access_token = "tok123";
  // The helper run() sends every line as INFO with no thread, so this test fills the queue itself
  // to place the token in all three fields.
  auto output = std::make_shared<GameOutput>();
  auto pumped = std::async(std::launch::async, [&] {
    return pump_game_output(game_host(*app.state), "inst", session, matchers, output, nullptr, o);
  });
  // A log4j record's level and thread come from the game as they are.
  output->send(GameLogLine{"INFO tok123", "worker tok123", "Session ID is token:tok123:uuid", 1});
  output->close();
  EXPECT_EQ(pumped.get(),
            (std::vector<std::string>{"Session ID is token:<access token hidden>:uuid"}));
  auto line = log_events()[0]["lines"][0];
  EXPECT_EQ(line["level"], "INFO <access token hidden>");
  EXPECT_EQ(line["thread"], "worker <access token hidden>");
  EXPECT_EQ(line["text"], "Session ID is token:<access token hidden>:uuid");
}

TEST_F(PumpTest, LongLinesAreBatchedAndKeptInTheTailByBytes) {
  auto lines_per_event = [&] {
    std::vector<std::size_t> out;
    for (const auto& e : log_events()) {
      std::size_t bytes = 0;
      for (const auto& l : e["lines"]) bytes += l["text"].get<std::string>().size();
      // The byte limit is checked for batches of several lines only, because a single line longer
      // than the limit still has to be sent and then goes alone.
      if (e["lines"].size() > 1) {
        EXPECT_LE(bytes, kBatchBytes);
      }
      out.push_back(e["lines"].size());
    }
    return out;
  };
  // 300 KiB lines go three to a batch; a 2 MiB one goes alone, and is the
  // whole tail by its last 256 KiB.
  std::vector<std::string> lines;
  // Ten lines of 300 KiB, from a to j. Three make 900 KiB and a fourth would pass the limit, which
  // gives 3, 3, 3 and 1 before the long line.
  for (char c = 'a'; c < 'k'; ++c) lines.push_back(std::string(300 << 10, c));
  lines.push_back(std::string(2 << 20, 'z') + "\u00e9 the end");
  auto tail = run(lines);
  EXPECT_EQ(lines_per_event(), (std::vector<std::size_t>{3, 3, 3, 1, 1}));
  ASSERT_EQ(tail.size(), 1u);
  // The long line alone exceeds the tail's limit, so the nine lines before it in the last 40 and
  // more are pushed out, and its own front is cut to exactly the limit.
  EXPECT_EQ(tail[0].size(), kTailBytes);
  EXPECT_TRUE(tail[0].ends_with("z\u00e9 the end"));

  // 40 lines of 10 KiB: the oldest go, and the oldest kept keeps its end.
  app.shell->clear();
  lines.clear();
  // Two digits and 10240 dots make 10242 bytes a line. All 40 stay below both batch limits, so
  // they go out in one event.
  for (int i = 10; i < 50; ++i) lines.push_back(std::to_string(i) + std::string(10 << 10, '.'));
  tail = run(lines);
  EXPECT_EQ(lines_per_event(), (std::vector<std::size_t>{40}));
  // 262144 divided by 10242 gives 25 whole lines, and a 26th entry holds what is left of the
  // limit.
  const std::size_t whole = kTailBytes / lines[0].size();
  ASSERT_EQ(tail.size(), whole + 1);
  // The partly kept line is number 14 in the list. Of its 10242 bytes the first 4148 are cut (26
  // times 10242 less 262144), which leaves 6094 to fill the tail exactly.
  EXPECT_EQ(tail[0], lines[39 - whole].substr(lines[0].size() * (whole + 1) - kTailBytes));
  EXPECT_EQ(tail.back(), lines.back());
}

}  // namespace
}  // namespace quarn
