// A fake game's chat and companion-mod lines becoming memories, through
// quarn-invoke with a signed-in player and the game mirror.

#include <gtest/gtest.h>

#include "support/fake_game.hpp"
#include "support/file_stamps.hpp"
#include "support/launch_fixture.hpp"
#include "support/zip_entries.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using json::Value;

// The English file of the client jar: the three announcement formats (no
// English pattern exists without them) and the title of one advancement.
constexpr const char* kEnglish = R"({
  "chat.type.advancement.task": "%s has made the advancement %s",
  "chat.type.advancement.goal": "%s has reached the goal %s",
  "chat.type.advancement.challenge": "%s has completed the challenge %s",
  "advancements.story.mine_diamond.title": "Diamonds!",
  "advancements.story.mine_diamond.description": "Acquire diamonds"
})";

struct MemoriesFlow : LaunchFixture {
  // The first memory://added whose payload `is` accepts.
  Value added(const std::function<bool(const Value&)>& is) {
    // Matches by content and not by position, as other lines and events may come in between. When
    // nothing matches in time the null is handed on, and the caller asserts on it with the raw
    // output at hand.
    auto line = session->wait_for(
        [&](const Value& l) {
          return l.contains("event") && l["event"] == "memory://added" && is(l["payload"]);
        },
        std::chrono::seconds(60));
    return line.is_null() ? line : line["payload"];
  }
  // The same id can turn up once for each place, so the server tells the memories apart: null
  // stands for a world, otherwise it is the address or "Realms".
  Value added_about(const std::string& advancement_id, const Value& server = nullptr) {
    return added([&](const Value& m) {
      return m["advancementId"] == advancement_id && m["server"] == server;
    });
  }
};

TEST_F(MemoriesFlow, ChatAndMomentLinesBecomeMemoriesWithTheirPlace) {
  // The jar needs this file because the built-in formats carry no titles: without it "Diamonds!"
  // in chat would lead to no advancement id.
  mirror.replace_client(
      "1.20.1",
      add_to_zip(read_text(fake_game_jar()), {{"assets/minecraft/lang/en_us.json", kEnglish}}),
      "FakeGame");
  // Two gates hold the fake game back. The first opens once the saves are in place, the second
  // once the first three memories have been seen.
  const fs::path go = home / "go", go_on = home / "go-on";
  // Printed three times, each time under another place, and expected to become a memory each time.
  const std::string warden =
      R"(out Quarn moment: {"id":"minecraft:warden","kind":"mob","name":"Warden",)"
      R"("dimension":"minecraft:overworld","x":10,"y":-40,"z":7})";
  // The lines run in order, and each presence line sets the place for what follows. The <Alex>
  // line is ordinary chat although it names the signed-in player. After "moments: ready" an
  // announcement in chat no longer makes a memory, while moment lines still do. "server" without
  // an address counts as Realms.
  auto id = instance(
      "1.20.1",
      {
          "waitfile " + go.string(),
          "out Quarn presence: world",
          warden,
          R"(out Quarn moment: {"id":"minecraft:deep_dark","kind":"biome","name":"Deep Dark"})",
          R"(out Quarn moment: {"id":"minecraft:nether/find_fortress","kind":"advancement",)"
          R"("frame":"task","title":"A Terrible Fortress","dimension":"minecraft:the_nether",)"
          R"("x":1,"y":64,"z":-3})",
          // By the time those are saved the advancement patterns are loaded.
          "waitfile " + go_on.string(),
          "out [CHAT] <Alex> Steve has completed the challenge [Forged]",
          "out [Render thread/INFO]: [CHAT] Steve has made the advancement [Diamonds!]",
          "out Quarn presence: server play.example.org",
          warden,
          "out Quarn moments: ready",
          "out [CHAT] Steve has completed the challenge [After Ready]",
          "out Quarn presence: server",
          warden,
          "exit 0",
      });
  ASSERT_EQ(call("launch_instance", {{"id", id}, {"options", nullptr}})["ok"], true)
      << session->raw();
  ASSERT_FALSE(event_for("game://started", id).is_null()) << session->raw();
  // The world the game opens now, and one left from long before.
  const fs::path saves = fs::path(game_dir(id)) / "saves";
  // The presence line names no world, so the folder has to be told by its session.lock. Old is set
  // far back in time; if it were chosen, the in_world checks below would fail.
  write_text(saves / "World" / "session.lock", "");
  write_text(saves / "Old" / "session.lock", "");
  set_mtime(saves / "Old" / "session.lock", 1'000'000'000);
  write_text(go, "");

  const Value in_world = "World";
  auto mob = added_about("minecraft:warden");
  auto biome = added_about("minecraft:deep_dark");
  // Sent as "minecraft:nether/find_fortress" but kept without the namespace and with a dot, the
  // same form as ids taken from language keys. Mob and biome ids stay as they were sent.
  auto fortress = added_about("nether.find_fortress");
  ASSERT_FALSE(mob.is_null() || biome.is_null() || fortress.is_null()) << session->raw();
  write_text(go_on, "");
  auto diamonds = added_about("story.mine_diamond");
  auto on_server = added_about("minecraft:warden", "play.example.org");
  auto on_realms = added_about("minecraft:warden", "Realms");
  ASSERT_FALSE(diamonds.is_null() || on_server.is_null() || on_realms.is_null()) << session->raw();
  ASSERT_FALSE(event_for("game://exited", id).is_null()) << session->raw();

  EXPECT_EQ(mob["category"], "mob");
  // The title is a wording of its own for a known moment, while "advancement" keeps the name that
  // came with the line.
  EXPECT_EQ(mob["title"], "The Warden");
  EXPECT_EQ(mob["advancement"], "Warden");
  // The line gave no biome, and the spot says so with nulls instead of leaving the keys out.
  EXPECT_EQ(mob["spot"], Value::parse(R"({"dimension":"minecraft:overworld","biome":null,)"
                                      R"("biomeName":null,"x":10,"y":-40,"z":7})"));
  EXPECT_EQ(biome["title"], "The Deep Dark");
  EXPECT_EQ(fortress["category"], "nether");
  EXPECT_EQ(fortress["title"], "A Nether fortress");
  EXPECT_EQ(fortress["advancement"], "A Terrible Fortress");
  EXPECT_EQ(fortress["spot"]["dimension"], "minecraft:the_nether");
  EXPECT_EQ(diamonds["category"], "treasure");
  EXPECT_EQ(diamonds["title"], "First diamonds");
  EXPECT_EQ(diamonds["advancement"], "Diamonds!");
  // A chat line carries no position, so nothing fills the spot here.
  EXPECT_EQ(diamonds["spot"], nullptr);
  for (const Value* m : {&mob, &biome, &fortress, &diamonds}) {
    EXPECT_EQ((*m)["world"], in_world) << *m;
    EXPECT_EQ((*m)["server"], nullptr) << *m;
  }
  for (const Value* m : {&on_server, &on_realms}) EXPECT_EQ((*m)["world"], nullptr) << *m;

  // What the memories page lists afterwards: those six and no others, each
  // a record in the memories folder, none with a picture yet.
  auto listed = call("list_memories");
  ASSERT_EQ(listed["ok"], true) << listed;
  // The warden in three places, the deep dark, the fortress and the diamonds make six.
  ASSERT_EQ(listed["value"].size(), 6u) << listed;
  // The instance's folder lies two levels below the game data folder, hence the two steps up.
  const fs::path game_data =
      fs::path(call("get_instance", {{"id", id}})["value"]["path"].get<std::string>())
          .parent_path()
          .parent_path();
  for (const Value& m : listed["value"]) {
    EXPECT_EQ(m["instanceId"], id);
    EXPECT_EQ(m["gameVersion"], "1.20.1");
    // Media that don't exist are left out of the reply, not sent as null.
    for (const char* key : {"image", "thumb", "clip", "clipBytes"}) EXPECT_FALSE(m.contains(key));
    EXPECT_TRUE(fs::exists(game_data / "memories" / (m["id"].get<std::string>() + ".json"))) << m;
  }
  for (const char* not_made : {"Forged", "After Ready"})
    EXPECT_EQ(listed.dump().find(not_made), std::string::npos) << not_made;
  // Sightings are kept for each place: a world under instance id and folder name, a server under
  // its address, Realms under an empty address. The world's list holds the mob and the biome in
  // the order they were met, and neither of its advancements.
  auto sightings = Value::parse(read_text(game_data / "memories" / "sightings.json"));
  EXPECT_EQ(sightings["world:" + id + "/World"],
            Value({"minecraft:warden", "minecraft:deep_dark"}));
  EXPECT_EQ(sightings["server:play.example.org"], Value({"minecraft:warden"}));
  EXPECT_EQ(sightings["server:"], Value({"minecraft:warden"}));
  EXPECT_EQ(session->raw().find("MC-SECRET-TOKEN"), std::string::npos);
}

}  // namespace
}  // namespace quarn
