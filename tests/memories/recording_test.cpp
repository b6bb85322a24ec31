/*
 * Checks how a moment in the game becomes a stored memory: which advancements make one, which
 * world a session is in, and what the finished record, its events and its clip hold. The tests
 * swap functions in the app state's seams, which are const once shared, so each change copies the
 * seam struct, edits the copy and puts it back under a new shared pointer. Records are saved in
 * the background, so the tests poll for an event or a counter before they look at the results.
 */
#include "memories/recording.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "capture/clip_recorder.hpp"
#include "commands/contexts.hpp"
#include "memories/advancement_memories.hpp"
#include "memories/current_world.hpp"
#include "memories/media_seam.hpp"
#include "memories/memories_folder.hpp"
#include "state/settings_store.hpp"
#include "support/file_stamps.hpp"
#include "support/test_state.hpp"
#include "util/clock.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::TestApp;
using testing::write_text;

// The start time is taken at the call, so a session.lock written afterwards falls inside the
// window in which current_world looks. The instance values come back in the record checks below.
std::shared_ptr<GameSession> played_session(const fs::path& game_dir) {
  auto s = std::make_shared<GameSession>();
  s->instance.id = "vanilla-1a2b3c";
  s->instance.name = "Vanilla";
  s->instance.game_version = "1.21.4";
  s->instance.loader = "vanilla";
  s->game_dir = game_dir;
  s->player_name = "Steve";
  s->start_time = unix_time_ms();
  s->pid = 4242;
  return s;
}

// All steps share one PlayContext, whose seen_advancements carries over, so a step's expectation
// can depend on the ones before it and the rows can't be reordered freely.
TEST(FindAdvancement, NotableRowsChallengesAndEveryAdvancementOncePerRun) {
  TestApp app(false);
  std::vector<MomentEvent> recorded;
  MemorySeam seam = *app.state->seams.memories;
  seam.record_memory = [&](PlayContext&, MomentEvent e) { recorded.push_back(std::move(e)); };
  app.state->seams.memories = std::make_shared<const MemorySeam>(std::move(seam));
  PlayContext ctx{PresencePlace::singleplayer(),
                  game_host(app.state),
                  played_session(app.dir / "game"),
                  nullptr,
                  {},
                  nullptr,
                  false};
  const Spot spot{"minecraft:the_nether", std::nullopt, std::nullopt, 1, 64, -3};

  struct Step {
    std::string what;
    bool memories, every;
    std::optional<std::string> id;
    AdvancementFrame frame;
    std::string title;
    std::optional<std::string> description;
    std::optional<Spot> spot;
    std::optional<MomentEvent> memory;
  };
  using F = AdvancementFrame;
  // The first row leaves the id unseen, which the second proves by still making a memory of it.
  // The third turns `every` on and gets nothing, because the id is now in the set. The iron tools
  // pair shows the same for an advancement that made no memory: it was marked as seen while
  // `every` was off, so turning it on later brings nothing back.
  const std::vector<Step> steps = {
      {"off: not even remembered", false, false, "story.mine_diamond", F::Task, "Diamonds!",
       "Acquire diamonds", std::nullopt, std::nullopt},
      {"a notable task keeps the shown title", true, false, "story.mine_diamond", F::Task,
       "Diamonds!", "Acquire diamonds", std::nullopt,
       MomentEvent{"treasure", "First diamonds", "You found your first diamonds.", "Diamonds!",
                   "story.mine_diamond", std::nullopt}},
      {"the same id again", true, true, "story.mine_diamond", F::Task, "Diamonds!", std::nullopt,
       std::nullopt, std::nullopt},
      {"a notable goal with its spot", true, false, "nether.find_fortress", F::Goal,
       "A Terrible Fortress", std::nullopt, spot,
       MomentEvent{"nether", "A Nether fortress", "You found your way into a Nether fortress.",
                   "A Terrible Fortress", "nether.find_fortress", spot}},
      {"a challenge outside the table, keyed by its title", true, false, std::nullopt, F::Challenge,
       "Arbalistic", std::nullopt, std::nullopt,
       MomentEvent{"challenge", "Arbalistic", "", "Arbalistic", std::nullopt, std::nullopt}},
      {"that title again", true, false, std::nullopt, F::Challenge, "Arbalistic", "x", std::nullopt,
       std::nullopt},
      {"an ordinary goal makes none", true, false, "story.iron_tools", F::Goal, "Isn't It Iron",
       std::nullopt, std::nullopt, std::nullopt},
      {"and stays handled", true, true, "story.iron_tools", F::Goal, "Isn't It Iron", std::nullopt,
       std::nullopt, std::nullopt},
      {"every advancement", true, true, "husbandry.plant_seed", F::Task, "A Seedy Place",
       std::nullopt, std::nullopt,
       MomentEvent{"advancement", "A Seedy Place", "", "A Seedy Place", "husbandry.plant_seed",
                   std::nullopt}},
  };
  for (const Step& s : steps) {
    app.change_settings([&](Settings& st) {
      st.memories = s.memories;
      st.memories_every_advancement = s.every;
    });
    recorded.clear();
    find_advancement(ctx, s.id, s.frame, s.title, s.description, s.spot);
    EXPECT_EQ(recorded, s.memory ? std::vector{*s.memory} : std::vector<MomentEvent>{}) << s.what;
  }
  // An advancement without an id goes in under its title, hence Arbalistic among the ids.
  EXPECT_EQ(ctx.seen_advancements,
            (std::set<std::string>{"story.mine_diamond", "nether.find_fortress", "Arbalistic",
                                   "story.iron_tools", "husbandry.plant_seed"}));
}

TEST(CurrentWorld, TheLatestLockSinceJustBeforeTheStart) {
  testing::TempDir dir;
  const fs::path game = dir / "game";
  EXPECT_EQ(current_world(game, 1'700'000'000'000), std::nullopt);  // no saves folder
  const std::int64_t start = 1'700'000'000'000;                     // ms
  // The lock's time is set in seconds, while current_world takes its start in milliseconds.
  const std::int64_t start_s = start / 1000;
  auto world = [&](const std::string& name, std::optional<std::int64_t> lock_s) {
    fs::create_directories(game / "saves" / name);
    if (!lock_s) return;
    write_text(game / "saves" / name / "session.lock", "\xE2\x98\x83");
    testing::set_mtime(game / "saves" / name / "session.lock", *lock_s);
  };
  // The cut-off is 1,700,000,000 - 5 = 1,699,999,995 s, and this lock is at 1,699,999,994.
  world("Old", start_s - 6);  // before the game and its 5 s of grace
  world("NoLock", std::nullopt);
  write_text(game / "saves" / "stray.txt", "");
  EXPECT_EQ(current_world(game, start), std::nullopt);

  world("Edge", start_s - 5);  // exactly 5 s before the start still counts
  EXPECT_EQ(current_world(game, start), "Edge");
  world("Earlier", start_s + 10);
  world("Later", start_s + 20);
  EXPECT_EQ(current_world(game, start), "Later");
  // One world in another script, changed last.
  world("Mir\xC3\xA9", start_s + 30);
  EXPECT_EQ(current_world(game, start), "Mir\xC3\xA9");
}

// A state whose memories record and save at once, with a fake clip cutter
// and the cuts it was asked for.
struct RecordingApp : TestApp {
  RecordingApp() : TestApp(false) {
    MemorySeam seam = *state->seams.memories;
    seam.record_memory = [](PlayContext& ctx, MomentEvent e) {
      record_memory(ctx, std::move(e), SaveOptions{std::chrono::milliseconds(0)});
    };
    state->seams.memories = std::make_shared<const MemorySeam>(std::move(seam));
    MediaSeam media = *state->seams.media;
    media.cut_clip = [this](const std::string& id, std::shared_ptr<ClipRecorder> recorder,
                            const Folders& folders, Runtime&,
                            std::int64_t at) -> std::optional<Memory> {
      {
        // The cutter is called from a background save, so the list needs its mutex.
        std::lock_guard lock(m);
        cuts.push_back(fmt::format("{}@{}", id, at));
      }
      EXPECT_EQ(recorder, clip);
      // These four bytes are the clipBytes of 4 that the update event is later checked for.
      write_text(memories_dir(folders) / (id + ".mp4"), "clip");
      return find_memory(memories_dir(folders), id).value_or(Memory{});
    };
    // The init-capture copies the current function into `take` before the assignment replaces it,
    // so the wrapper calls the earlier one and not itself.
    media.capture_screenshot = [this, take = media.capture_screenshot](
                                   Memory m, const Folders& folders, std::uint32_t pid) {
      auto taken = take(std::move(m), folders, pid);
      // Counted after the call returns, so a count of 1 means the picture attempt is over, though
      // the rest of the save may still be running.
      ++captures;
      return taken;
    };
    state->seams.media = std::make_shared<const MediaSeam>(std::move(media));
  }

  // Waits up to 20 s for `n` events of that name and gives their payloads.
  std::vector<Value> events(const std::string& name, std::size_t n) {
    // On a timeout the events seen so far are returned, so callers must check the size before they
    // index. More than `n` may come back too, since events pile up over the life of the app.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (shell->events_named(name).size() < n && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::vector<Value> out;
    for (const auto& e : shell->events_named(name)) out.push_back(Value::parse(e.payload));
    return out;
  }

  // Stands for the launch's recorder: never looked into by the memories,
  // only handed on to the cutter.
  std::shared_ptr<ClipRecorder> clip = std::make_shared<ClipRecorder>();
  std::mutex m;
  std::vector<std::string> cuts;
  std::atomic<int> captures{0};
};

MomentEvent warden() {
  return {"mob",        "The Warden",       "You came face to face with the Warden.",
          "The Warden", "minecraft:warden", std::nullopt};
}

TEST(RecordMemory, WorldServerAndRealmsThenTheRecordAndItsEvent) {
  RecordingApp app;
  // The saved address differs from the played known.example:25565 in its capitals, its trailing
  // dot and its missing port, yet the two must match for the server's saved name to be used.
  ASSERT_TRUE(
      app.invoke("add_server", {{"name", "Example Craft"}, {"address", "Known.Example."}}).ok);
  auto session = played_session(app.dir / "game");
  // This lock is present in all the cases, so the menu and server ones also show that its presence
  // alone doesn't put a world in the record.
  write_text(session->game_dir / "saves" / "World" / "session.lock", "");
  PlayContext ctx{
      PresencePlace::menu(), game_host(app.state), session, nullptr, {}, nullptr, false};

  struct Case {
    PresencePlace place;
    std::optional<std::string> world, server;
  };
  const std::vector<Case> cases = {
      {PresencePlace::menu(), std::nullopt, std::nullopt},
      {PresencePlace::singleplayer(), "World", std::nullopt},
      {PresencePlace::server("known.example:25565"), std::nullopt, "Example Craft"},
      {PresencePlace::server("play.example.org"), std::nullopt, "play.example.org"},
      {PresencePlace::server(""), std::nullopt, "Realms"},
  };
  const std::int64_t before = unix_time_ms();
  for (const Case& c : cases) {
    // The context is reused while earlier saves may still be running, so a record must take its
    // place from the context during the call.
    ctx.place = c.place;
    app.state->seams.memories->record_memory(ctx, warden());
  }
  auto added = app.events("memory://added", cases.size());
  const std::int64_t after = unix_time_ms();
  ASSERT_EQ(added.size(), cases.size());

  // The form is date, time and a six-digit hex tail. The first 15 characters, 8 + 1 + 6, are what
  // the loop compares with the moment's own time.
  const std::regex id_form("[0-9]{8}-[0-9]{6}-[0-9a-f]{6}");
  std::set<std::string> ids;
  for (const Value& m : added) {
    const std::string id = m["id"];
    EXPECT_TRUE(std::regex_match(id, id_form)) << id;
    ids.insert(id);
    EXPECT_GE(m["at"].get<std::int64_t>(), before);
    EXPECT_LE(m["at"].get<std::int64_t>(), after);
    // The id's time is the moment's own, in local time.
    EXPECT_EQ(id.substr(0, 15), memory_id_at(m["at"]).substr(0, 15));
    // Nothing but the record: no picture without a game window.
    for (const char* key : {"image", "thumb", "clip", "clipBytes"}) EXPECT_FALSE(m.contains(key));
    auto stored = find_memory(memories_dir(folders(*app.state)), id);
    ASSERT_TRUE(stored) << id;
    EXPECT_EQ(Value::parse(json::text_of(*stored)), m);
  }
  // Five moments are recorded back to back and may share a second, so it's the hex tail that keeps
  // their ids apart.
  EXPECT_EQ(ids.size(), cases.size());
  // Saves may end in any order: match each case by its place.
  for (const Case& c : cases) {
    // A missing world or server is expected as JSON null, which is what an empty Value equals.
    auto found = std::find_if(added.begin(), added.end(), [&](const Value& m) {
      return m["world"] == (c.world ? Value(*c.world) : Value()) &&
             m["server"] == (c.server ? Value(*c.server) : Value());
    });
    EXPECT_NE(found, added.end()) << c.world.value_or("-") << " " << c.server.value_or("-");
  }
  EXPECT_EQ(added[0]["instanceId"], "vanilla-1a2b3c");
  EXPECT_EQ(added[0]["instanceName"], "Vanilla");
  EXPECT_EQ(added[0]["gameVersion"], "1.21.4");
  EXPECT_EQ(added[0]["loader"], "vanilla");
  EXPECT_EQ(added[0]["favorite"], false);
  EXPECT_EQ(added[0]["advancementId"], "minecraft:warden");
  EXPECT_TRUE(app.cuts.empty());  // no recorder, no clip
}

TEST(RecordMemory, AClipIsCutOnlyWhileClipsAreOn) {
  RecordingApp app;
  auto session = played_session(app.dir / "game");
  PlayContext ctx{
      PresencePlace::menu(), game_host(app.state), session, nullptr, {}, app.clip, false};

  app.change_settings([](Settings& s) { s.clips = true; });
  app.state->seams.memories->record_memory(ctx, warden());
  // The update follows the cut, so waiting for it first means `cuts` is filled when it is read.
  auto updated = app.events("memory://updated", 1);
  ASSERT_EQ(updated.size(), 1u);
  auto added = app.events("memory://added", 1);
  ASSERT_EQ(added.size(), 1u);
  const std::string id = added[0]["id"];
  // The cutter gets the moment's own time, the `at` of the record, and not the time at which it
  // was called.
  EXPECT_EQ(app.cuts, std::vector<std::string>{fmt::format("{}@{}", id, added[0]["at"].dump())});
  EXPECT_EQ(updated[0]["id"], id);
  EXPECT_EQ(updated[0]["clipBytes"], 4);
  EXPECT_FALSE(added[0].contains("clip"));

  // Switched off mid-game: the recorder goes on, the next memory gets none.
  app.change_settings([](Settings& s) { s.clips = false; });
  app.state->seams.memories->record_memory(ctx, warden());
  ASSERT_EQ(app.events("memory://added", 2).size(), 2u);
  EXPECT_EQ(app.cuts.size(), 1u);
  EXPECT_EQ(app.shell->events_named("memory://updated").size(), 1u);
}

TEST(RecordMemory, ARecordThatCannotBeWrittenIsNeverAnnounced) {
  RecordingApp app;
  // The memories folder's place is taken by a file.
  write_text(memories_dir(folders(*app.state)), "not a folder");
  auto session = played_session(app.dir / "game");
  PlayContext ctx{
      PresencePlace::menu(), game_host(app.state), session, nullptr, {}, app.clip, false};
  // With clips on and a recorder at hand, it is the failed write that has to hold back the cut.
  app.change_settings([](Settings& s) { s.clips = true; });
  app.state->seams.memories->record_memory(ctx, warden());
  // No event will come, so the wait is on the counter of picture attempts.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (app.captures.load() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(app.captures.load(), 1);
  // Without this the checks below could pass simply because the save hadn't got as far as the
  // write.
  app.app.runtime->wait_idle();  // the rest of that save
  EXPECT_TRUE(app.shell->events().empty());
  EXPECT_TRUE(app.cuts.empty());
}

}  // namespace
}  // namespace quarn
