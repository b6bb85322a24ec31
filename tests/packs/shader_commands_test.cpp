// The shader commands: packs, iris.properties and the shader mod found.

#include <gtest/gtest.h>

#include "commands/contexts.hpp"
#include "content/content_index.hpp"
#include "instances/record.hpp"
#include "instances/store.hpp"
#include "packs/shader_state.hpp"
#include "support/temp_dir.hpp"
#include "support/test_state.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::read_text;
using testing::TestApp;
using testing::write_text;

// Gives each test one saved instance, "a", and the paths of its game folder and iris.properties.
// Tests write files there directly and then ask through the commands, so what they check is how
// the commands read and change the disk.
class ShaderCommands : public ::testing::Test {
 protected:
  TestApp app{false};
  fs::path game;
  fs::path props;

  void SetUp() override {
    Instance i = instance_default();
    i.id = "a";
    i.name = "A";
    // The commands find the instance by its id, so it has to be saved before any test invokes one;
    // an id with no saved record is answered with an error.
    ASSERT_TRUE(save_instance(folders(*app.state), i));
    game = resolve_game_dir(folders(*app.state), i);
    // Just the path: no file is created here, so a test starts without iris.properties unless it
    // writes one.
    props = game / "config" / "iris.properties";
  }
  std::string state_json() {
    Reply r = app.invoke("shader_state", {{"id", "a"}});
    // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and so do not
    // compile in a function that returns one.
    EXPECT_TRUE(r.ok) << r.json;
    return r.json;
  }
  Value state() { return Value::parse(state_json()); }
  Reply choose(const Value& pack) {
    Value args = {{"id", "a"}};
    // A discarded Value stands for leaving the argument out, which lets a test tell an absent pack
    // from an explicit null.
    if (!pack.is_discarded()) args["pack"] = pack;
    return app.invoke("set_active_shader", args);
  }
};

TEST_F(ShaderCommands, AnEmptyInstanceHasNoPacksAndNoShaderMod) {
  EXPECT_EQ(state_json(), R"({"packs":[],"active":null,"enabled":false,"support":"none"})");
  EXPECT_EQ(app.invoke("shader_state", {{"id", "nope"}}).json,
            R"("Instance 'nope' was not found or is damaged.")");
}

TEST_F(ShaderCommands, PacksAreFoldersAndZipsByLowerCasedTitle) {
  write_text(game / "shaderpacks/b.zip", "12345");
  fs::create_directories(game / "shaderpacks/A Folder");
  write_text(game / "shaderpacks/C.ZIP", "x");
  write_text(game / "shaderpacks/readme.txt", "x");
  write_text(game / "shaderpacks/\u00c9t\u00e9.zip", "x");
  write_text(game / "shaderpacks/a.zip", "x");
  Value packs = state()["packs"];
  std::vector<std::string> titles;
  for (const Value& p : packs) titles.push_back(p["title"]);
  // readme.txt is left out. The .zip ending is accepted in either case, but C.ZIP keeps it in its
  // title. Lower-cased, the order is "a", "a folder", "b", "c.zip"; the accented title comes last
  // because its UTF-8 bytes sort after ASCII.
  EXPECT_EQ(titles, (std::vector<std::string>{"a", "A Folder", "b", "C.ZIP", "\u00c9t\u00e9"}));
  EXPECT_NE(state_json().find(R"({"fileName":"b.zip","title":"b","size":5})"), std::string::npos);
  // Index 1 is the folder "A Folder", whose size is reported as 0 instead of being added up.
  EXPECT_EQ(packs[1]["size"], 0);
}

TEST_F(ShaderCommands, ActiveAndEnabledComeFromTheFirstPairs) {
  struct Case {
    const char* text;
    Value active;
    bool enabled;
  };
  // An empty shaderPack means no active pack, yet leaves enabled alone. The value must be exactly
  // "true": "True" and " true" both count as off. The third case splits at the first "=", giving
  // "A=B.zip", drops the \r, and takes the first of two enableShaders lines.
  const Case cases[] = {
      {"shaderPack=\nenableShaders=true\n", nullptr, true},
      {"enableShaders=True\nshaderPack=X.zip\n", "X.zip", false},
      {"shaderPack=A=B.zip\r\nenableShaders=true\r\nenableShaders=false\n", "A=B.zip", true},
      {"enableShaders= true\n", nullptr, false},
  };
  for (const Case& c : cases) {
    write_text(props, c.text);
    Value s = state();
    EXPECT_EQ(s["active"], c.active) << c.text;
    EXPECT_EQ(s["enabled"], c.enabled) << c.text;
  }
}

TEST_F(ShaderCommands, SupportNamesTheFirstShaderModFound) {
  const fs::path mods = game / "mods";
  // Runs the command again on each call, so every check sees the mods folder as it is at that
  // moment.
  auto support = [&] { return state()["support"].get<std::string>(); };
  write_text(mods / "iris.jar.disabled", "x");
  write_text(mods / "sodium.jar", "x");
  EXPECT_EQ(support(), "none");
  // Names match in any letter case, and rank decides, not the order of writing: oculus wins over
  // OptiFine, and iris, added last, wins over both.
  write_text(mods / "OptiFine_1.20.1.jar", "x");
  write_text(mods / "oculus-mc1.20.1.JAR", "x");
  EXPECT_EQ(support(), "oculus");
  write_text(mods / "IRIS-mod-1.0.jar", "x");
  EXPECT_EQ(support(), "iris");

  // With the jars gone, the content index has to decide. Its entry titled "Iris Shaders" counts
  // although the file on disk is disabled, and once that entry is removed the answer is "none".
  // The resource pack titled "Oculus look-alike" never counts, since its project type is not
  // "mod".
  fs::remove_all(mods);
  write_text(mods / "iris.jar.disabled", "x");
  ContentEntry entry;
  entry.title = "Iris Shaders";
  entry.project_type = "mod";
  ContentEntry pack_entry;
  pack_entry.title = "Oculus look-alike";
  pack_entry.project_type = "resourcepack";
  ASSERT_TRUE(save_content_index(folders(*app.state), "a",
                                 {{"mods/iris.jar", entry}, {"resourcepacks/o.zip", pack_entry}}));
  EXPECT_EQ(support(), "iris");
  ASSERT_TRUE(save_content_index(folders(*app.state), "a", {{"resourcepacks/o.zip", pack_entry}}));
  EXPECT_EQ(support(), "none");
}

TEST_F(ShaderCommands, ChoosingAPackWritesOnlyTheTwoKeys) {
  Reply r = choose("Nice Pack.zip");
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(r.json, "null");
  EXPECT_EQ(read_text(props), "shaderPack=Nice Pack.zip\nenableShaders=true\n");

  // Other keys keep their place and value, but the file is written anew: \r\n becomes \n, and the
  // comment, having no "=", comes back as a key with an empty value.
  write_text(props,
             "# comment\r\nshaderPack=X.zip\nmaxShadowRenderDistance=8\nenableShaders=true\n");
  ASSERT_TRUE(choose(nullptr).ok);
  EXPECT_EQ(read_text(props),
            "# comment=\nshaderPack=X.zip\nmaxShadowRenderDistance=8\nenableShaders=false\n");
  ASSERT_TRUE(choose(Value::value_t::discarded).ok);  // absent: as null
  // An empty name is not the same as null: it clears shaderPack and turns shaders on, so the state
  // reads as enabled with no active pack.
  ASSERT_TRUE(choose("").ok);
  EXPECT_EQ(read_text(props),
            "# comment=\nshaderPack=\nmaxShadowRenderDistance=8\nenableShaders=true\n");
  Value s = state();
  EXPECT_EQ(s["active"], nullptr);
  EXPECT_EQ(s["enabled"], true);
}

TEST_F(ShaderCommands, RefusesNamesThatLeaveTheFolderOrAddLines) {
  write_text(props, "shaderPack=A.zip\n");
  // Both kinds of slash are refused, and so are line breaks: the third name would otherwise put an
  // enableShaders line of its own into the file.
  for (const char* name : {"sub/x.zip", "sub\\x.zip", "x.zip\nenableShaders=false", "x.zip\r"}) {
    Reply r = choose(name);
    EXPECT_FALSE(r.ok) << name;
    EXPECT_EQ(r.json, R"("Invalid shader pack name")") << name;
  }
  EXPECT_EQ(read_text(props), "shaderPack=A.zip\n");
  EXPECT_FALSE(choose(5).ok);
}

TEST_F(ShaderCommands, AFileThatIsNotUtf8IsLeftAsItIs) {
  // A lone \xe9 followed by "." is not valid UTF-8. Reading then gives the defaults, no pack and
  // disabled, while writing fails, because a rewrite could not keep the bytes.
  const std::string bytes = "shaderPack=caf\xe9.zip\nenableShaders=true\n";
  write_text(props, bytes);
  Value s = state();
  EXPECT_EQ(s["active"], nullptr);
  EXPECT_EQ(s["enabled"], false);
  Reply r = choose("X.zip");
  EXPECT_EQ(r.json,
            R"("iris.properties isn't plain text Quarn can read, so it was left as it is.")");
  EXPECT_EQ(read_text(props), bytes);
}

}  // namespace
}  // namespace quarn
