// The option and resource-pack commands on an instance's game folder.

#include <gtest/gtest.h>

#include "commands/contexts.hpp"
#include "instances/record.hpp"
#include "instances/store.hpp"
#include "packs/resource_packs.hpp"
#include "state/running_games.hpp"
#include "support/temp_dir.hpp"
#include "support/test_state.hpp"
#include "support/zip_entries.hpp"
#include "util/hash.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::make_zip;
using testing::read_text;
using testing::TestApp;
using testing::write_text;

// The smallest bytes the icon check takes for a PNG: signature, then an
// IHDR chunk's length and type.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + std::string(16, '\1');

// The extra text goes right behind the format number, so it must bring its own leading comma:
// mcmeta(10, ",\"a\":1") gives {"pack":{"pack_format":10,"a":1}}.
std::string mcmeta(int format, const std::string& extra = "") {
  return R"({"pack":{"pack_format":)" + std::to_string(format) + extra + "}}";
}

// Each test starts with one saved instance, "a", on 1.20.1, whose version jar states pack format
// 15. Commands run through the app, and the tests compare their replies and the exact text left in
// options.txt.
class PackCommands : public ::testing::Test {
 protected:
  TestApp app{false};
  fs::path game;
  fs::path options;

  void SetUp() override {
    Instance i = instance_default();
    i.id = "a";
    i.name = "A";
    i.game_version = "1.20.1";
    ASSERT_TRUE(save_instance(folders(*app.state), i));
    // Asked from the same record that was saved, so files written by a test land where the
    // commands look for them.
    game = resolve_game_dir(folders(*app.state), i);
    options = game / "options.txt";
    // This 15 is the number packs are judged against; the compatible and incompatible results
    // below depend on it.
    write_text(app.state->data_dir / "versions/1.20.1/1.20.1.jar",
               make_zip({{"version.json", R"({"pack_version":15})"}}));
  }

  Value set_options(const Value& values) {
    return app.ok("set_game_options", {{"id", "a"}, {"values", values}});
  }
  // Names are given with the top pack first, the reverse of how options.txt stores them.
  Value set_packs(const Value& enabled) {
    return app.ok("set_resource_packs", {{"id", "a"}, {"enabled", enabled}});
  }
  Value rows() { return app.ok("list_resource_packs", {{"id", "a"}}); }
  // Collects one column of the listing as JSON text, so strings, numbers, booleans and nulls can
  // all be compared in a single vector. A string keeps its quotes: "B" appears with them, 0 and
  // null without.
  std::vector<std::string> field(const Value& rows, const char* key) {
    std::vector<std::string> out;
    for (const Value& r : rows) out.push_back(r[key].dump());
    return out;
  }
};

// A missing options.txt reads as an empty object, and the first set creates it.
TEST_F(PackCommands, OptionsRoundTripThroughTheGamesFile) {
  EXPECT_EQ(app.ok("get_game_options", {{"id", "a"}}), Value::object());
  EXPECT_EQ(set_options({{"x", "0.5"}}), nullptr);
  EXPECT_EQ(read_text(options), "x:0.5\n");

  // CRLF ends, an empty line, a line without a colon and a repeated key, together in one file.
  write_text(options, "a:b:c\r\n\r\njunk\r\nx:1\r\nx:2\r\nflag:0\r\n");
  EXPECT_EQ(app.ok("get_game_options", {{"id", "a"}}),
            Value::parse(R"({"a":"b:c","junk":"","x":"2","flag":"0"})"));
  // The first "x" line changes and the second stays. "flag" was stored as 0, so true is written as
  // 1, and "new" goes to the end. The rewrite also drops the empty line and the CRs and gives
  // "junk" its colon.
  set_options({{"x", "3"}, {"flag", "true"}, {"new", "v"}});
  EXPECT_EQ(read_text(options), "a:b:c\njunk:\nx:3\nx:2\nflag:1\nnew:v\n");

  set_options(Value::object());
  EXPECT_EQ(read_text(options), "a:b:c\njunk:\nx:3\nx:2\nflag:1\nnew:v\n");
}

// The first call mixes a good pair with a bad one, and the bad one refuses both.
TEST_F(PackCommands, RefusedOptionsLeaveTheFile) {
  write_text(options, "a:1\r\n");
  EXPECT_EQ(
      app.refused("set_game_options", {{"id", "a"}, {"values", {{"fine", "1"}, {"a:b", "x"}}}}),
      "Invalid option a:b");
  EXPECT_EQ(app.refused("set_game_options", {{"id", "a"}, {"values", {{"a", "x\ny"}}}}),
            "Invalid option a");
  EXPECT_EQ(app.refused("set_game_options",
                        {{"id", "a"}, {"values", {{"fov", "0.5\rpauseOnLostFocus:false"}}}}),
            "Invalid option fov");
  // A rewrite would have turned the CRLF into LF, so the surviving CR shows that the file wasn't
  // written at all.
  EXPECT_EQ(read_text(options), "a:1\r\n");
  EXPECT_EQ(app.refused("get_game_options", {{"id", "nope"}}),
            "Instance 'nope' was not found or is damaged.");
  // Values must be texts; the number 1 fails. Just the failure is checked here, not its message.
  EXPECT_FALSE(app.invoke("set_game_options", {{"id", "a"}, {"values", {{"a", 1}}}}).ok);
}

// The byte E9 announces a three-byte UTF-8 character, but a line feed follows it. Reading shows no
// options, while both writers refuse, because they would otherwise save a file without the lines
// they couldn't read.
TEST_F(PackCommands, WritersLeaveAFileThatIsNotUtf8) {
  const std::string bytes = "fov:0.5\nlastServer:caf\xe9\n";
  write_text(options, bytes);
  EXPECT_EQ(app.ok("get_game_options", {{"id", "a"}}), Value::object());
  const std::string message =
      "options.txt isn't plain text Quarn can read, so it was left as it is.";
  EXPECT_EQ(app.refused("set_game_options", {{"id", "a"}, {"values", {{"fov", "1.0"}}}}), message);
  EXPECT_EQ(app.refused("set_resource_packs", {{"id", "a"}, {"enabled", {"A.zip"}}}), message);
  EXPECT_EQ(read_text(options), bytes);
}

// The game writes options.txt when it exits, so a change made now would be lost. Reading options
// and listing packs go on working.
TEST_F(PackCommands, WhileTheGameRunsOnlyTheReadersWork) {
  write_text(options, "fov:0.5\n");
  app.state->running_games.add("a", std::make_shared<RunningGame>());
  const std::string message =
      "Close the game first \u2014 Minecraft overwrites options.txt when it exits.";
  EXPECT_EQ(app.refused("set_game_options", {{"id", "a"}, {"values", {{"fov", "1.0"}}}}), message);
  // Switching every pack off is a write as well, so an empty list is refused like the rest.
  EXPECT_EQ(app.refused("set_resource_packs", {{"id", "a"}, {"enabled", Value::array()}}), message);
  EXPECT_EQ(read_text(options), "fov:0.5\n");
  EXPECT_EQ(app.ok("get_game_options", {{"id", "a"}}), Value::parse(R"({"fov":"0.5"})"));
  EXPECT_EQ(rows(), Value::array());
  // Choosing a shader is not held back, since the refusal concerns options.txt.
  EXPECT_EQ(app.ok("set_active_shader", {{"id", "a"}, {"pack", "X.zip"}}), nullptr);
  EXPECT_EQ(app.ok("shader_state", {{"id", "a"}})["active"], "X.zip");
  // The refusal is for that instance alone.
  app.state->running_games.remove("a");
  app.state->running_games.add("other", std::make_shared<RunningGame>());
  set_options({{"fov", "1.0"}});
  EXPECT_EQ(read_text(options), "fov:1.0\n");
}

// Enabled packs come first, counted from the end of the stored list: "file/B" is last there and
// gets order 0, "file/A.zip" gets 1, and "vanilla" has no row. The rest follow by lower-cased
// title: beta, bomb.zip, gamma.
TEST_F(PackCommands, ListingShowsEveryPackInStackOrder) {
  EXPECT_EQ(rows(), Value::array());  // no resourcepacks folder
  const fs::path packs = game / "resourcepacks";
  // The metadata starts with a byte order mark, which is dropped for an archive, and the
  // description holds a colour code, which must not reach the list.
  write_text(packs / "A.zip",
             make_zip({{"pack.mcmeta", "\xEF\xBB\xBF" + mcmeta(15, R"(,"description":"§aGreen")")},
                       {"pack.png", kPng}}));
  write_text(packs / "B" / "pack.mcmeta", mcmeta(10, R"(,"supported_formats":[10,12])"));
  write_text(packs / "B" / "pack.png", kPng);
  write_text(packs / "Gamma.zip", make_zip({{"pack.png", "\xFF\xD8\xFF jpeg"}}));
  write_text(packs / "beta.zip.zip", make_zip({{"pack.mcmeta", mcmeta(20)}}));
  // Not a readable archive, yet its name makes it a pack: it gets a row with null format and null
  // compatibility instead of disappearing.
  write_text(packs / "Bomb.ZIP", "not a zip");
  write_text(packs / "notes.txt", "x");
  write_text(options, R"(resourcePacks:["vanilla","file/A.zip","file/B"])"
                      "\n");

  Value list = rows();
  EXPECT_EQ(field(list, "fileName"),
            (std::vector<std::string>{R"("B")", R"("A.zip")", R"("beta.zip.zip")", R"("Bomb.ZIP")",
                                      R"("Gamma.zip")"}));
  EXPECT_EQ(field(list, "title"), (std::vector<std::string>{R"("B")", R"("A")", R"("beta")",
                                                            R"("Bomb.ZIP")", R"("Gamma")"}));
  EXPECT_EQ(field(list, "order"), (std::vector<std::string>{"0", "1", "null", "null", "null"}));
  EXPECT_EQ(field(list, "enabled"),
            (std::vector<std::string>{"true", "true", "false", "false", "false"}));
  // Against the game's 15, B covers 10 to 12 and fails, A.zip is 15 and fits, and beta starts at
  // 20 and fails. The other two have no metadata to judge, which gives null rather than false.
  EXPECT_EQ(field(list, "compatible"),
            (std::vector<std::string>{"false", "true", "false", "null", "null"}));
  EXPECT_EQ(field(list, "packFormat"),
            (std::vector<std::string>{"10", "15", "20", "null", "null"}));
  EXPECT_EQ(list[1]["description"], "Green");
  // A folder is listed with size 0; its contents are not added up.
  EXPECT_EQ(list[0]["size"], 0);
  EXPECT_EQ(list[1]["size"], fs::file_size(packs / "A.zip"));

  // One cached icon serves both packs; other bytes give none.
  const fs::path icon = app.state->data_dir / "cache/packicons" / (sha1_hex(kPng) + ".png");
  // The file is named after the SHA-1 of the image, so equal bytes from a folder and from an
  // archive meet at the same path.
  EXPECT_EQ(list[0]["icon"], icon.string());
  EXPECT_EQ(list[1]["icon"], icon.string());
  EXPECT_EQ(read_text(icon), kPng);
  for (int k = 2; k < 5; ++k) EXPECT_TRUE(list[k]["icon"].is_null()) << k;

  // The keys in the program's order.
  Reply raw = app.invoke("list_resource_packs", {{"id", "a"}});
  EXPECT_NE(
      raw.json.find(R"({"fileName":"B","title":"B","description":"","packFormat":10,"icon":)"),
      std::string::npos)
      << raw.json;
  // The two searches check the start and the end of the row and leave out the icon's path between
  // them, which depends on the data folder.
  EXPECT_NE(raw.json.find(R"("enabled":true,"order":0,"compatible":false,"size":0})"),
            std::string::npos);
}

// An icon needs 24 bytes: 8 of signature, 4 of length, the type IHDR, and 8 for width and height.
// So 24 pass and 20 don't, and "noihdr.zip" fails on the type alone though its length is enough.
TEST_F(PackCommands, IconsMustBeginAsAPng) {
  const fs::path packs = game / "resourcepacks";
  const std::pair<const char*, std::string> cases[] = {
      {"short.zip", kPng.substr(0, 20)},
      {"jpeg.zip", "\xFF\xD8\xFF\xE0" + std::string(40, 'j')},
      {"noihdr.zip", kPng.substr(0, 12) + "IDAT" + kPng.substr(16)},
      {"exact.zip", kPng.substr(0, 24)},
  };
  for (const auto& [name, png] : cases) write_text(packs / name, make_zip({{"pack.png", png}}));
  for (const Value& row : rows()) {
    const bool cached = row["fileName"] == "exact.zip";
    EXPECT_EQ(row["icon"].is_string(), cached) << row.dump();
  }
}

// The stored list runs from bottom to top, so the given names are written in reverse after
// "vanilla": Top, Low becomes Low, Top.
TEST_F(PackCommands, SetPutsTheFirstNameOnTopAndMarksIncompatiblePacks) {
  const fs::path packs = game / "resourcepacks";
  write_text(options, "fov:0.5\n");
  set_packs({"Top.zip", "Low.zip"});
  EXPECT_EQ(read_text(options),
            "fov:0.5\n"
            R"(resourcePacks:["vanilla","file/Low.zip","file/Top.zip"])"
            "\n"
            "incompatibleResourcePacks:[]\n");
  // The packs are created after the set, which shows that enabling a name doesn't require its
  // file. The listing then returns them in the order in which they were given.
  write_text(packs / "Top.zip", make_zip({{"pack.mcmeta", mcmeta(15)}}));
  write_text(packs / "Low.zip", make_zip({{"pack.mcmeta", mcmeta(15)}}));
  Value list = rows();
  EXPECT_EQ(field(list, "fileName"), (std::vector<std::string>{R"("Top.zip")", R"("Low.zip")"}));
  EXPECT_EQ(field(list, "order"), (std::vector<std::string>{"0", "1"}));

  struct Case {
    const char* packs;
    // Null leaves the incompatible line out of the file, so the set has to add it.
    const char* incompatible;
    Value enabled;
    const char* packs_after;
    const char* incompatible_after;
  };
  // Packs for judging against 15: Old ends at 4, New starts at 20, and Bare has no metadata, so it
  // can't be judged and isn't marked.
  write_text(packs / "Old.zip", make_zip({{"pack.mcmeta", mcmeta(4)}}));
  write_text(packs / "New" / "pack.mcmeta", mcmeta(20, R"(,"supported_formats":[20,30])"));
  write_text(packs / "Bare.zip", make_zip({{"pack.png", kPng}}));
  // A set replaces the "file/" entries and keeps the others in their order, adding "vanilla" if it
  // is missing. The incompatible list keeps old entries that aren't "file/" ones or are still
  // enabled, then gains the packs found unfit, in the order given. In the fifth case Top.zip stays
  // though it fits, Gone.zip goes, and Old.zip is added once although it was given twice.
  const Case cases[] = {
      {R"(["fabric","file/X.zip","vanilla"])",
       nullptr,
       {"Y.zip"},
       R"(["fabric","vanilla","file/Y.zip"])",
       "[]"},
      {R"(["vanilla","file/C.zip","programmer_art"])",
       nullptr,
       {"A.zip", "B"},
       R"(["vanilla","programmer_art","file/B","file/A.zip"])",
       "[]"},
      {R"(["file/A.zip","file/B"])", R"(["file/A.zip","vanilla"])", Value::array(),
       R"(["vanilla"])", R"(["vanilla"])"},
      {R"(["vanilla"])",
       nullptr,
       {"Old.zip", "New", "Bare.zip", "Top.zip", "Missing.zip"},
       R"(["vanilla","file/Missing.zip","file/Top.zip","file/Bare.zip","file/New","file/Old.zip"])",
       R"(["file/Old.zip","file/New"])"},
      // Kept entries come first in their old order; a name given twice is written twice.
      {R"(["vanilla"])",
       R"(["file/Top.zip","file/Gone.zip"])",
       {"Old.zip", "Top.zip", "Old.zip"},
       R"(["vanilla","file/Old.zip","file/Top.zip","file/Old.zip"])",
       R"(["file/Top.zip","file/Old.zip"])"},
      {R"(not json)", nullptr, {"A.zip"}, R"(["vanilla","file/A.zip"])", "[]"},
  };
  for (const Case& c : cases) {
    std::string text = std::string("resourcePacks:") + c.packs + "\n";
    if (c.incompatible) text += std::string("incompatibleResourcePacks:") + c.incompatible + "\n";
    write_text(options, text);
    set_packs(c.enabled);
    // The whole file is compared, so a line repeated or left behind would fail the test.
    EXPECT_EQ(read_text(options), std::string("resourcePacks:") + c.packs_after +
                                      "\nincompatibleResourcePacks:" + c.incompatible_after + "\n")
        << c.packs << " " << c.enabled.dump();
  }
}

// A pack name is one plain name in the resourcepacks folder, so either kind of slash is refused.
// The valid "ok.zip" before it isn't written either.
TEST_F(PackCommands, SetRefusesPackNamesThatLeaveTheFolder) {
  write_text(options, "fov:0.5\n");
  for (const char* name : {"sub/x.zip", "..\\x.zip", "/abs.zip"}) {
    EXPECT_EQ(app.refused("set_resource_packs", {{"id", "a"}, {"enabled", {"ok.zip", name}}}),
              "Invalid pack name")
        << name;
  }
  EXPECT_EQ(read_text(options), "fov:0.5\n");
}

// Without the jar the game's format is unknown. Old.zip, which would be marked against 15, is
// listed with null and enabled without being marked, because "unknown" must not be treated as
// "incompatible".
TEST_F(PackCommands, WithoutAVersionJarNoPackIsJudged) {
  fs::remove(app.state->data_dir / "versions/1.20.1/1.20.1.jar");
  write_text(game / "resourcepacks/Old.zip", make_zip({{"pack.mcmeta", mcmeta(4)}}));
  for (const Value& row : rows()) EXPECT_TRUE(row["compatible"].is_null()) << row.dump();
  set_packs({"Old.zip"});
  EXPECT_EQ(read_text(options),
            "resourcePacks:[\"vanilla\",\"file/Old.zip\"]\nincompatibleResourcePacks:[]\n");
}

}  // namespace
}  // namespace quarn
