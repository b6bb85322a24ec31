// Options, resource packs and shaders of one instance through the headless
// runner, on a data folder of the test's own.

#include <gtest/gtest.h>

#include "instances/record.hpp"
#include "support/invoke_session.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_entries.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::InvokeSession;
using testing::make_zip;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

TEST(PacksFlow, OptionsPacksAndShadersOfOneInstance) {
  TempDir home;
  const fs::path data = home / "app.quarn.launcher";
  Instance i = instance_default();
  i.id = "flow";
  i.name = "Flow";
  i.game_version = "1.20.1";
  write_text(data / "instances/flow/instance.json", instance_file_text(i));
  const fs::path game = data / "instances/flow/minecraft";
  // The version jar declares resource format 15, which is what the packs' own formats are expected
  // to be measured against: Faithful.zip with 15 is compatible, Retro.zip with 3 is not.
  write_text(data / "versions/1.20.1/1.20.1.jar",
             make_zip({{"version.json", R"({"pack_version":{"resource":15}})"}}));
  write_text(game / "resourcepacks/Faithful.zip",
             make_zip({{"pack.mcmeta", R"({"pack":{"pack_format":15,"description":"Crisp"}})"}}));
  write_text(game / "resourcepacks/Retro.zip",
             make_zip({{"pack.mcmeta", R"({"pack":{"pack_format":3}})"}}));
  write_text(game / "shaderpacks/Complementary.zip", "zip");
  write_text(game / "mods/iris-1.7.jar", "jar");
  // Starts with CRLF line ends and 1 for autoJump, so the later reads show both being rewritten:
  // the file ends up with plain \n.
  write_text(game / "options.txt", "fov:0.0\r\nautoJump:1\r\n");

  // Started after the files above are in place. XDG_DATA_HOME points at the temporary folder,
  // which is why data is its app.quarn.launcher subfolder.
  InvokeSession session({}, {"XDG_DATA_HOME=" + home.path().string()});

  // The switch is sent as "false" but is expected back as "0", in the reply and in options.txt
  // alike.
  session.ok("set_game_options",
             {{"id", "flow"}, {"values", {{"autoJump", "false"}, {"fov", "0.5"}}}});
  EXPECT_EQ(session.ok("get_game_options", {{"id", "flow"}}),
            Value::parse(R"({"fov":"0.5","autoJump":"0"})"));

  // The enabled list and the file run in opposite directions: Faithful.zip is given first and gets
  // order 0, yet it is written last, after "vanilla" and Retro.zip. Retro.zip is also named in
  // incompatibleResourcePacks.
  session.ok("set_resource_packs", {{"id", "flow"}, {"enabled", {"Faithful.zip", "Retro.zip"}}});
  EXPECT_EQ(read_text(game / "options.txt"),
            "fov:0.5\nautoJump:0\n"
            R"(resourcePacks:["vanilla","file/Retro.zip","file/Faithful.zip"])"
            "\n"
            R"(incompatibleResourcePacks:["file/Retro.zip"])"
            "\n");
  Value packs = session.ok("list_resource_packs", {{"id", "flow"}});
  ASSERT_EQ(packs.size(), 2u) << packs.dump();
  EXPECT_EQ(packs[0]["fileName"], "Faithful.zip");
  EXPECT_EQ(packs[0]["order"], 0);
  EXPECT_EQ(packs[0]["compatible"], true);
  EXPECT_EQ(packs[0]["description"], "Crisp");
  EXPECT_EQ(packs[1]["fileName"], "Retro.zip");
  EXPECT_EQ(packs[1]["order"], 1);
  EXPECT_EQ(packs[1]["compatible"], false);

  // The size of 3 below is the length of the text "zip", and "iris" comes from mods/iris-1.7.jar;
  // no real archive or mod is needed.
  session.ok("set_active_shader", {{"id", "flow"}, {"pack", "Complementary.zip"}});
  Value shaders = session.ok("shader_state", {{"id", "flow"}});
  EXPECT_EQ(shaders.dump(),
            Value::parse(R"({"packs":[{"fileName":"Complementary.zip","title":"Complementary",
                                       "size":3}],
                             "active":"Complementary.zip","enabled":true,"support":"iris"})")
                .dump());
  // A null pack switches shaders off but keeps the shaderPack line, so the last choice is not
  // lost.
  session.ok("set_active_shader", {{"id", "flow"}, {"pack", nullptr}});
  EXPECT_EQ(read_text(game / "config/iris.properties"),
            "shaderPack=Complementary.zip\nenableShaders=false\n");

  EXPECT_EQ(session.refused("set_active_shader", {{"id", "flow"}, {"pack", "../x.zip"}}),
            "Invalid shader pack name");
  // A refused command does not spoil the session: it still ends with 0.
  EXPECT_EQ(session.finish(), 0);
}

}  // namespace
}  // namespace quarn
