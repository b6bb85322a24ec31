// What a start removes of what killed runs left: our temporaries in every
// folder the program writes in, and in an instance's folders only those of
// the files the program itself writes there, never a look-alike of the
// player's.

#include "app/leftovers.hpp"

#include <gtest/gtest.h>

#include "support/file_stamps.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_text;

struct Planted {
  const char* path;  // below the game data folder
  bool goes;
};

TEST(Leftovers, InAGameFolderOnlyTheTemporariesOfWhatTheProgramWritesThereGo) {
  TempDir t;
  const fs::path data = t / "data";
  const fs::path game = t / "game";
  const fs::path linked = t / "elsewhere";
  fs::create_directories(game / "instances");
  fs::create_directories(linked);
  fs::create_directory_symlink(linked, game / "instances" / "linked");
  const Planted planted[] = {
      // The instance's records, the game's options, the launch log, content
      // the player added from a file, legacy assets an install copied.
      {"instances/a/.instance.json.0a1b2c3d.tmp", true},
      {"instances/a/.content.json.corrupt-1700000000000.0a1b2c3d.tmp", true},
      {"instances/a/.trash/.trash.json.0a1b2c3d.tmp", true},
      {"instances/a/minecraft/.options.txt.0a1b2c3d.tmp", true},
      {"instances/a/minecraft/logs/.quarn-launch.txt.0a1b2c3d.tmp", true},
      {"instances/a/minecraft/mods/.Sodium.JAR.0a1b2c3d.tmp", true},
      {"instances/a/minecraft/resourcepacks/.Faithful.zip.0a1b2c3d.tmp", true},
      {"instances/a/minecraft/resources/sound/step/.grass1.ogg.0a1b2c3d.tmp", true},
      {"instances/linked/.instance.json.0a1b2c3d.tmp", true},
      // The player's, a mod's or the game's, named like ours.
      {"instances/a/.notes.txt.0a1b2c3d.tmp", false},
      {"instances/a/minecraft/.servers.dat.0a1b2c3d.tmp", false},
      {"instances/a/minecraft/saves/World/.level.dat.0a1b2c3d.tmp", false},
      {"instances/a/minecraft/config/.sodium.json.0a1b2c3d.tmp", false},
      {"instances/a/minecraft/config/sub/.c125.txt.0a1b2c3d.tmp", false},
      {"instances/a/minecraft/mods/.readme.txt.0a1b2c3d.tmp", false},
      {"instances/a/minecraft/logs/.latest.log.0a1b2c3d.tmp", false},
      {"instances/linked/.notes.txt.0a1b2c3d.tmp", false},
      {"instances/linked/minecraft/saves/W/.level.dat.0a1b2c3d.tmp", false},
      // Trees only the program writes in, at any depth.
      {"versions/1.20.1/.1.20.1.json.0a1b2c3d.tmp", true},
      {"versions/1.20.1/natives/.liblwjgl.so.0a1b2c3d.tmp", true},
      {"libraries/org/lwjgl/3.3.1/.lwjgl-3.3.1.jar.0a1b2c3d.tmp", true},
      {"assets/virtual/legacy/sounds/.a.ogg.0a1b2c3d.tmp", true},
      {"runtimes/java-runtime-gamma/lib/.modules.0a1b2c3d.tmp", true},
  };
  for (const Planted& p : planted) {
    write_text(game / p.path, "x");
    ASSERT_TRUE(testing::age_file(game / p.path));
  }
  write_text(data / "cache/icons/.0123.png.0a1b2c3d.tmp", "x");
  ASSERT_TRUE(testing::age_file(data / "cache/icons/.0123.png.0a1b2c3d.tmp"));
  const auto started = file_clock_now();
  write_text(game / "versions/1.20.1/.1.20.1.jar.fedcba98.tmp", "written since the start");

  sweep_game_folders(data, game, started);
  for (const Planted& p : planted) EXPECT_EQ(fs::exists(game / p.path), !p.goes) << p.path;
  EXPECT_FALSE(fs::exists(data / "cache/icons/.0123.png.0a1b2c3d.tmp"));
  EXPECT_TRUE(fs::exists(game / "versions/1.20.1/.1.20.1.jar.fedcba98.tmp"));
}

}  // namespace
}  // namespace quarn
