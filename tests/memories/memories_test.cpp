/*
 * Checks the memory records, kept as one JSON file each in the memories folder, through the
 * commands that list, mark, delete and reveal them. Tests put files into that folder, invoke a
 * command and compare the reply with what is left on disk; the two differ because replies add
 * media paths that a written record doesn't hold. The id ties it all together: it names the record
 * file, must agree with the id inside it, and with a suffix names the picture, thumbnail and clip
 * beside it. Bad ids, absent records and unreadable ones share a single error text.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "commands/contexts.hpp"
#include "memories/memories_folder.hpp"
#include "platform/dir_listing.hpp"
#include "support/test_state.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::error_text;
using testing::read_text;
using testing::TestApp;
using testing::write_text;

constexpr const char* kNoSuchMemory = "That memory doesn't exist.";

// A valid record with the optional parts (world, server, advancement id, spot, media) left empty,
// so a test sets only what it is about. Equal arguments give equal records, which lets a file or
// reply be compared with a fresh sample.
Memory sample(std::string id, std::int64_t at = 1700000000000) {
  Memory m;
  m.id = std::move(id);
  m.at = at;
  m.instance_id = "vanilla-1a2b3c";
  m.instance_name = "Vanilla";
  m.game_version = "1.21.4";
  m.loader = "vanilla";
  m.category = "advancement";
  m.title = "Diamonds!";
  m.description = "";
  m.advancement = "Diamonds!";
  return m;
}

// A record file as someone other than write_memory may have left it.
std::string record_text(std::string_view id, std::string_view at, std::string_view extra = "") {
  // The time is pasted in unquoted, so a caller can pass "1.5" or a number past 64 bits. The extra
  // text lands after the last member and must therefore begin with a comma. Leaving out world,
  // server, advancementId and spot shows that a record is accepted without them.
  return fmt::format(
      R"({{"id":"{}","at":{},"instanceId":"i","instanceName":"I","gameVersion":"1.21",)"
      R"("loader":"vanilla","category":"sighting","title":"T","description":"",)"
      R"("advancement":"A","favorite":false{}}})",
      id, at, extra);
}

struct MemoryApp : TestApp {
  MemoryApp() : TestApp(false) {}
  fs::path folder() const { return memories_dir(folders(*state)); }
  fs::path file(std::string_view name) const { return folder() / name; }
  void put(std::string_view name, std::string_view text) const { write_text(file(name), text); }
  // ASSERT_TRUE returns from this helper only: a failed write is reported, yet the calling test
  // goes on.
  void put(const Memory& m) const { ASSERT_TRUE(write_memory(folder(), m)); }
  // Sends both arguments whatever the command, so one helper serves those that need only an id as
  // well.
  Reply call(const std::string& name, std::string_view id, bool favorite = true) {
    return invoke(name, Value{{"id", id}, {"favorite", favorite}});
  }
  // Keeps the order of the reply, so comparing with a list checks the sorting along with the
  // membership.
  std::vector<std::string> listed_ids() {
    Reply r = invoke("list_memories");
    EXPECT_TRUE(r.ok) << r.json;
    std::vector<std::string> ids;
    for (const auto& m : Value::parse(r.json)) ids.push_back(m["id"]);
    return ids;
  }
};

TEST(MemoryIds, OnlyShortAsciiIdsNameAFile) {
  MemoryApp app;
  // Each refused id names a real record if it were taken as a file name.
  const std::string forty(40, 'a'), forty_one(41, 'b');
  // Forty characters is the longest id accepted. The record with forty-one is written without
  // complaint but can't be reached afterwards.
  app.put(sample(forty));
  app.put(sample(forty_one));
  app.put(sample("caf\xc3\xa9"));
  app.put(".json", record_text(".", "1"));
  app.put("a b.json", record_text("a b", "1"));
  // From the memories folder "../settings" leads to these two. If the id were used as a path, the
  // delete commands below would remove them, so their survival is checked as well as the replies.
  write_text(app.state->data_dir / "settings.json", record_text("x", "1"));
  write_text(app.state->data_dir / "settings.mp4", "clip");

  const std::string commands[] = {"set_memory_favorite", "delete_memory", "delete_memory_clip",
                                  "reveal_memory"};
  EXPECT_TRUE(app.call("set_memory_favorite", forty).ok);
  const std::string refused[] = {forty_one, "caf\xc3\xa9", "",    ".",
                                 "/",       "../settings", "a b", "a\\b"};
  for (const auto& id : refused)
    for (const auto& command : commands)
      EXPECT_EQ(error_text(app.call(command, id)), kNoSuchMemory) << command << " " << id;
  EXPECT_TRUE(fs::exists(app.state->data_dir / "settings.json"));
  EXPECT_TRUE(fs::exists(app.state->data_dir / "settings.mp4"));
  EXPECT_TRUE(app.shell->opened().empty());
  // No command can reach them, and the listing leaves them out too.
  EXPECT_EQ(app.listed_ids(), std::vector<std::string>{forty});
}

TEST(MemoryFile, PrettyFifteenKeysWithNullsAndNoMedia) {
  MemoryApp app;
  Memory bare = sample("20250101-120000-abc123");
  bare.image = "/x.jpg";  // media never reach the file
  bare.clip_bytes = 7;
  Memory placed = sample("20250101-120001-def456");
  placed.world = "New World";
  placed.server = "Realms";
  placed.advancement_id = "minecraft:story/mine_diamond";
  // 9000000000 doesn't fit in 32 bits, so a coordinate has to be held as a 64-bit number. The
  // biome's id is missing while its name is given, as each is optional on its own.
  placed.spot = Spot{"minecraft:overworld", std::nullopt, "Plains", -12, 64, 9000000000};
  placed.favorite = true;
  app.put(bare);
  app.put(placed);
  // Compared as a whole, which fixes the key order, the indent of two spaces and the absence of a
  // final newline. Optional parts that are empty are written as null, not left out.
  EXPECT_EQ(read_text(app.file("20250101-120000-abc123.json")), R"({
  "id": "20250101-120000-abc123",
  "at": 1700000000000,
  "instanceId": "vanilla-1a2b3c",
  "instanceName": "Vanilla",
  "gameVersion": "1.21.4",
  "loader": "vanilla",
  "world": null,
  "server": null,
  "category": "advancement",
  "title": "Diamonds!",
  "description": "",
  "advancement": "Diamonds!",
  "advancementId": null,
  "spot": null,
  "favorite": false
})");
  EXPECT_EQ(read_text(app.file("20250101-120001-def456.json")), R"({
  "id": "20250101-120001-def456",
  "at": 1700000000000,
  "instanceId": "vanilla-1a2b3c",
  "instanceName": "Vanilla",
  "gameVersion": "1.21.4",
  "loader": "vanilla",
  "world": "New World",
  "server": "Realms",
  "category": "advancement",
  "title": "Diamonds!",
  "description": "",
  "advancement": "Diamonds!",
  "advancementId": "minecraft:story/mine_diamond",
  "spot": {
    "dimension": "minecraft:overworld",
    "biome": null,
    "biomeName": "Plains",
    "x": -12,
    "y": 64,
    "z": 9000000000
  },
  "favorite": true
})");
  auto back = parse_memory(app.file("20250101-120001-def456.json"));
  ASSERT_TRUE(back);
  // Reading back gives an equal record because placed has no media; those would be lost on the way
  // through the file.
  EXPECT_EQ(*back, placed);
}

TEST(MemoryFile, FavoriteRewritesTheRecordDroppingUnknownAndMediaKeys) {
  MemoryApp app;
  // The optional keys are missing here, and the rewrite puts them in as nulls. The stored media
  // and the unknown "mood" go the other way and are gone afterwards.
  app.put("m1.json",
          record_text("m1", "5", R"(,"mood":"glad","image":"/elsewhere.jpg","clipBytes":99)"));
  Reply r = app.call("set_memory_favorite", "m1");
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(r.json,
            R"({"id":"m1","at":5,"instanceId":"i","instanceName":"I","gameVersion":"1.21",)"
            R"("loader":"vanilla","world":null,"server":null,"category":"sighting","title":"T",)"
            R"("description":"","advancement":"A","advancementId":null,"spot":null,)"
            R"("favorite":true})");
  const std::string text = read_text(app.file("m1.json"));
  EXPECT_EQ(text.find("mood"), std::string::npos);
  EXPECT_EQ(text.find("image"), std::string::npos);
  // The space after the colon belongs to the indented form of the file; the reply above is compact
  // and has none.
  EXPECT_NE(text.find(R"("favorite": true)"), std::string::npos);
}

TEST(MemoryMedia, RepliesCarryOnlyTheMediaFound) {
  MemoryApp app;
  const auto dir = app.folder().string() + "/";
  struct Case {
    const char* id;
    std::vector<std::pair<const char*, const char*>> files;  // suffix, content
    std::string media;                                       // tail of the reply
  };
  // A picture without a thumbnail serves as both, but a lone thumbnail makes no image. An empty
  // clip counts as none, and "12345" gives clipBytes 5. Links are followed: "linked" reaches a
  // real file and counts, "dangling" leads nowhere and doesn't.
  const Case cases[] = {
      {"none", {}, ""},
      {"picture",
       {{".jpg", "j"}},
       fmt::format(R"(,"image":"{0}picture.jpg","thumb":"{0}picture.jpg")", dir)},
      {"both",
       {{".jpg", "j"}, {".thumb.jpg", "t"}},
       fmt::format(R"(,"image":"{0}both.jpg","thumb":"{0}both.thumb.jpg")", dir)},
      {"thumbonly",
       {{".thumb.jpg", "t"}},
       fmt::format(R"(,"thumb":"{0}thumbonly.thumb.jpg")", dir)},
      {"emptyclip", {{".mp4", ""}}, ""},
      {"clip", {{".mp4", "12345"}}, fmt::format(R"(,"clip":"{0}clip.mp4","clipBytes":5)", dir)},
      {"linked", {}, fmt::format(R"(,"image":"{0}linked.jpg","thumb":"{0}linked.jpg")", dir)},
      {"dangling", {}, ""},
  };
  write_text(app.dir / "elsewhere.jpg", "j");
  // The links are made before any record is put, so the folder has to be created first.
  fs::create_directories(app.folder());
  fs::create_symlink(app.dir / "elsewhere.jpg", app.file("linked.jpg"));
  fs::create_symlink(app.dir / "gone.jpg", app.file("dangling.jpg"));
  std::vector<std::string> replies;
  for (const auto& c : cases) {
    // What a file says of its media is replaced by what the folder holds.
    app.put(std::string(c.id) + ".json",
            record_text(c.id, "1", R"(,"image":"/old.jpg","clip":"/old.mp4","clipBytes":3)"));
    for (const auto& [suffix, content] : c.files) app.put(std::string(c.id) + suffix, content);
    const std::string head =
        fmt::format(R"({{"id":"{}","at":1,"instanceId":"i","instanceName":"I",)"
                    R"("gameVersion":"1.21","loader":"vanilla","world":null,"server":null,)"
                    R"("category":"sighting","title":"T","description":"","advancement":"A",)"
                    R"("advancementId":null,"spot":null,"favorite":false)",
                    c.id);
    replies.push_back(head + c.media + "}");
    // Setting favorite to the false it already has leaves the record's content as it was, so the
    // command serves here just to get a reply.
    EXPECT_EQ(app.call("set_memory_favorite", c.id, false).json, replies.back()) << c.id;
  }
  // The listing takes what it knows of the media from the folder's own entries.
  const std::string listed = app.invoke("list_memories").json;
  // Each reply must appear in the listing word for word, so both ways of finding media have to
  // agree on keys, paths and sizes.
  for (const auto& reply : replies) EXPECT_NE(listed.find(reply), std::string::npos) << reply;
}

TEST(MemoryMedia, WhatAMemoryHeldIsReplaced) {
  MemoryApp app;
  Memory held = sample("gone");
  // Nothing lies in the folder for "gone", so all four fields must come back empty. Filling in
  // only what was found would leave the old paths standing.
  held.image = held.thumb = held.clip = "/old";
  held.clip_bytes = 3;
  EXPECT_EQ(attach_memory_media(app.folder(), held), sample("gone"));
}

TEST(MemoryRecords, DamagedRecordsDropOutWhileTheirFilesStay) {
  MemoryApp app;
  app.put("good.json", record_text("good", "1"));
  // Reading is strict. A key given twice is refused, and so is a time with a fraction or an
  // exponent, even 1e3, which is a whole number. 9223372036854775808 is 2^63, one more than a
  // signed 64-bit number holds. A missing "favorite", a fractional coordinate, an array in place
  // of an object and a cut-off text drop the record too.
  const std::pair<const char*, std::string> damaged[] = {
      {"twice", record_text("twice", "1", R"(,"title":"U")")},
      {"fraction", record_text("fraction", "1.5")},
      {"exponent", record_text("exponent", "1e3")},
      {"huge", record_text("huge", "9223372036854775808")},
      {"nofav", R"({"id":"nofav","at":1,"instanceId":"i","instanceName":"I","gameVersion":"1",)"
                R"("loader":"v","category":"c","title":"T","description":"","advancement":"A"})"},
      {"nulltitle", record_text("nulltitle", "1", R"(,"title":null)")},
      {"spotx", record_text("spotx", "1", R"(,"spot":{"dimension":"d","x":0.5,"y":1,"z":2})")},
      {"array", R"(["array",1,"i","I","1","v",null,null,"c","T","","A",null,null,false])"},
      {"cut", R"({"id":"cut","at":)"},
  };
  for (const auto& [id, text] : damaged) {
    app.put(std::string(id) + ".json", text);
    // The picture is there to show that a record which can't be read takes none of its files with
    // it.
    app.put(std::string(id) + ".jpg", "j");
    EXPECT_EQ(error_text(app.call("reveal_memory", id)), kNoSuchMemory) << id;
  }
  EXPECT_EQ(app.listed_ids(), std::vector<std::string>{"good"});
  for (const auto& [id, text] : damaged) {
    EXPECT_TRUE(fs::exists(app.file(std::string(id) + ".jpg"))) << id;
    EXPECT_EQ(read_text(app.file(std::string(id) + ".json")), text) << id;
  }
}

TEST(MemoryRecords, ARecordNamesOnlyItsOwnFile) {
  MemoryApp app;
  const fs::path data = app.state->data_dir;
  const std::string settings = R"({"theme":"kept"})";
  write_text(data / "settings.json", settings);
  // Taken as paths from the memories folder, "../settings" and "../../escaped" lead to these, so
  // they would change or vanish if an id inside a record were followed.
  for (const char* name : {"settings.jpg", "settings.mp4", "../escaped.json"})
    write_text(data / name, "not a memory's");
  const std::pair<const char*, const char*> strays[] = {
      {"up", "../settings"},     // a write would replace the player's settings
      {"far", "../../escaped"},  // two folders above the memories folder
      {"other", "neighbour"},    // a valid id, but another record's name
      {"dotted", "a.b"},
  };
  app.put(sample("neighbour"));
  for (const auto& [name, id] : strays) {
    SCOPED_TRACE(name);
    // The file name is a valid id, but the record inside names another one. That mismatch alone is
    // enough for refusal, as "other" shows with an id that is valid itself.
    app.put(std::string(name) + ".json", record_text(id, "1"));
    for (const char* command : {"set_memory_favorite", "delete_memory_clip", "reveal_memory"})
      EXPECT_EQ(error_text(app.call(command, name)), kNoSuchMemory) << command;
  }
  EXPECT_EQ(app.listed_ids(), std::vector<std::string>{"neighbour"});
  EXPECT_EQ(read_text(data / "settings.json"), settings);
  // Marking "other" as a favourite would have written to this file had the inner id been used; it
  // must still read like a fresh write.
  EXPECT_EQ(read_text(app.file("neighbour.json")), memory_file_text(sample("neighbour")));
  EXPECT_TRUE(app.shell->opened().empty());
  // Deleting goes by the id asked for, never by the one a record holds.
  for (const auto& [name, id] : strays) EXPECT_EQ(app.call("delete_memory", name).json, "null");
  // Deleting answers null for records the other commands refuse, because it doesn't depend on
  // their content. What their ids pointed at is still there.
  for (const char* name : {"settings.json", "settings.jpg", "settings.mp4", "../escaped.json"})
    EXPECT_TRUE(fs::exists(data / name)) << name;
  EXPECT_EQ(app.listed_ids(), std::vector<std::string>{"neighbour"});
}

TEST(MemoryList, OnlyLowerCaseJsonRecordsNewestFirstAndStable) {
  MemoryApp app;
  // An absent folder is an empty list, not an error, and listing doesn't create it.
  EXPECT_EQ(app.invoke("list_memories").json, "[]");  // no folder at all
  EXPECT_FALSE(fs::exists(app.folder()));
  // Valid records under names the listing must not take.
  for (const char* name :
       {"sightings.json", "upper.JSON", ".json", ".w.json.0a1b2c3d.tmp", "notes.txt", "plain"})
    app.put(name, record_text("stray", "9"));
  // A folder can bear a record's name, so the name alone must not be enough to list an entry.
  fs::create_directories(app.file("folder.json"));
  // Enough equal times that an unstable sort would shuffle them.
  std::vector<std::string> ids;
  // Every third record gets the time 200 and the rest 100, which makes fourteen newer ones and
  // twenty-six that tie below them.
  for (int i = 0; i < 40; ++i) {
    ids.push_back(fmt::format("m{:02}", i));
    app.put(sample(ids.back(), i % 3 == 0 ? 200 : 100));
  }
  std::vector<std::string> expected;
  // Records of equal time keep the order in which the folder lists them. That order can't be known
  // beforehand, so the expectation starts from the same listing.
  const auto listing = list_dir(app.folder(), Links::Follow);
  ASSERT_TRUE(listing);
  for (const auto& e : listing->entries)
    if (e.name.starts_with("m")) expected.push_back(e.name.substr(0, 3));
  // Brings the multiples of 3, the newer records, to the front without disturbing the order within
  // either group. A stable sort by time, newest first, must give the same.
  std::ranges::stable_partition(
      expected, [](const std::string& id) { return std::stoi(id.substr(1)) % 3 == 0; });
  EXPECT_EQ(app.listed_ids(), expected);
}

TEST(MemoryList, FollowsTheGameDataFolderOnEveryCall) {
  MemoryApp app;
  app.put(sample("here"));
  const fs::path games = app.dir / "games";
  write_text(games / "memories" / "there.json", record_text("there", "1"));
  // Once the setting changes, the memories folder is the one below the new path. "here" stays
  // behind in the old folder and must no longer be listed.
  app.change_settings([&](Settings& s) { s.game_data_dir = games.string(); });
  EXPECT_EQ(app.listed_ids(), std::vector<std::string>{"there"});
}

TEST(MemoryDelete, RemovesEveryFileAndSucceedsAgain) {
  MemoryApp app;
  app.put(sample("m1"));
  for (const char* suffix : {".jpg", ".thumb.jpg", ".mp4"})
    app.put(std::string("m1") + suffix, "x");
  app.put(sample("m2"));
  // The second round finds nothing left to remove and must answer like the first.
  for (int round = 0; round < 2; ++round) EXPECT_EQ(app.call("delete_memory", "m1").json, "null");
  EXPECT_EQ(app.call("delete_memory", "never-there").json, "null");
  EXPECT_EQ(app.listed_ids(), std::vector<std::string>{"m2"});
  for (const char* name : {"m1.json", "m1.jpg", "m1.thumb.jpg", "m1.mp4"})
    EXPECT_FALSE(fs::exists(app.file(name))) << name;
}

TEST(MemoryDelete, StopsAtAFileThatCannotBeRemovedKeepingTheRecord) {
  MemoryApp app;
  app.put(sample("m1"));
  app.put("m1.mp4", "clip");
  app.put("m1.thumb.jpg", "t");
  // Turns m1.jpg into a folder with something in it, which an ordinary removal refuses.
  write_text(app.file("m1.jpg") / "inside", "blocks the removal");
  const std::string reply = error_text(app.call("delete_memory", "m1"));
  EXPECT_TRUE(reply.starts_with("File error: ")) << reply;
  // The clip goes before the picture, and the picture's failure stops the rest. The record comes
  // later in that order, so after a failure the memory is still listed and can be deleted again;
  // removing the record first would leave media that no listed memory leads to.
  EXPECT_FALSE(fs::exists(app.file("m1.mp4")));
  EXPECT_TRUE(fs::exists(app.file("m1.thumb.jpg")));
  EXPECT_TRUE(fs::exists(app.file("m1.json")));
}

TEST(MemoryDeleteClip, RemovesTheClipEvenWithoutARecord) {
  MemoryApp app;
  app.put("orphan.mp4", "clip");
  // The clip is removed although the reply is an error, so the removal can't wait for the record
  // to be read.
  EXPECT_EQ(error_text(app.call("delete_memory_clip", "orphan")), kNoSuchMemory);
  EXPECT_FALSE(fs::exists(app.file("orphan.mp4")));

  app.put(sample("m1"));
  const std::string before = read_text(app.file("m1.json"));
  Reply again = app.call("delete_memory_clip", "m1");  // no clip to remove
  // With no clip to remove, the command still succeeds and replies with the record, whose file
  // keeps its text.
  EXPECT_EQ(again.json, json::text_of(sample("m1")));
  EXPECT_EQ(read_text(app.file("m1.json")), before);
}

// An opener that always fails, as one without a file manager does.
class FailingOpener : public HeadlessShell {
 public:
  // Only this call is replaced; the rest behaves as in HeadlessShell.
  Status reveal_path(const fs::path&) override { return fail(Error::shell("no file manager")); }
};

TEST(MemoryReveal, ShowsThePictureElseTheRecord) {
  MemoryApp app;
  app.put(sample("shot"));
  app.put("shot.jpg", "j");
  app.put(sample("bare"));
  app.put("bare.thumb.jpg", "t");  // a thumbnail alone is not the picture
  EXPECT_EQ(app.call("reveal_memory", "shot").json, "null");
  EXPECT_EQ(app.call("reveal_memory", "bare").json, "null");
  EXPECT_EQ(error_text(app.call("reveal_memory", "gone")), kNoSuchMemory);
  // Two entries in the order of the calls: a picture is preferred, and a record without one is
  // shown by its JSON file. The request for "gone" must not reach the opener at all.
  EXPECT_EQ(app.shell->opened(),
            (std::vector<std::string>{"reveal:" + app.file("shot.jpg").string(),
                                      "reveal:" + app.file("bare.json").string()}));

  // The picture of "shot" is still there, so only the opener can fail now. Its message becomes the
  // reply as it stands, without a prefix such as the "File error: " of a failed removal.
  app.state->app_handle.shell = std::make_shared<FailingOpener>();
  Reply failed = app.call("reveal_memory", "shot");
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.json, R"("no file manager")");
}

}  // namespace
}  // namespace quarn
