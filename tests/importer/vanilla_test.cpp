// The official launcher's reader: every profile of launcher_profiles.json,
// whose game folder decides what belongs to it, and a plain game folder.

#include "importer/vanilla.hpp"

#include <gtest/gtest.h>

#include "support/launcher_fixtures.hpp"
#include "support/reader_folders.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using namespace testing;

TEST(VanillaReader, EveryProfileBecomesARecordInKeyOrder) {
  TempDir home;
  const LauncherHome h = lay_out_launcher_home(home.path());
  // The checks below pick records by position, so they rely on the key order: a-latest is 0,
  // c-forge is 2 and g-unknown is 6.
  const auto found = read_vanilla_profiles(h.minecraft);
  const std::string base = h.minecraft.string();
  std::vector<std::string> paths, names;
  for (const auto& f : found) {
    paths.push_back(f.path);
    names.push_back(f.name);
    EXPECT_EQ(f.source, "Minecraft Launcher");
  }
  // A record's path is the launcher folder, "#" and the profile key. The key goes in unescaped, so
  // e-neo#x gives a path with a second "#".
  EXPECT_EQ(paths,
            (std::vector<std::string>{base + "#a-latest", base + "#b-fabric", base + "#c-forge",
                                      base + "#d-optifine", base + "#e-neo#x", base + "#f-snapshot",
                                      base + "#g-unknown"}));
  // The records for d-optifine and f-snapshot carry their profile key as the name.
  EXPECT_EQ(names, (std::vector<std::string>{"Latest release", "Fabric 1.20.4", "Forge Own Folder",
                                             "d-optifine", "Neo", "f-snapshot", "Unknown Neo"}));
  EXPECT_EQ(found[0].game_version, FoundVersion::latest_release());
  EXPECT_EQ(found[0].copy_filter.names.size(), 9u);
  EXPECT_TRUE(found[0].copy_filter.only);
  EXPECT_EQ(found[1].copy_filter.names.size(), 12u);
  // Times are milliseconds since the Unix epoch; this one is 2024-03-01 10:00:00 UTC.
  EXPECT_EQ(found[1].last_played, 1709287200000);
  EXPECT_EQ(found[1].memory_mb, 1024u);
  // A relative gameDir belongs to the launcher's folder.
  EXPECT_EQ(found[2].game_dir, h.minecraft / "forge-dir");
  EXPECT_EQ(found[2].problem, std::nullopt);
  // The flag is clear here because the profile has a game folder of its own, and the list of names
  // differs as well: 7 entries against 9 for the first profile.
  EXPECT_FALSE(found[2].copy_filter.only);
  EXPECT_EQ(found[2].copy_filter.names.size(), 7u);
  EXPECT_EQ(found[3].note, "OptiFine itself isn't carried over");
  EXPECT_EQ(found[5].game_version, FoundVersion::latest_snapshot());
  // A version that can't be worked out doesn't drop the profile. The record is still returned and
  // carries the reason in its problem field.
  EXPECT_EQ(found[6].problem, kUnknownVersion);
}

TEST(VanillaReader, TheProfilesGameFolderDecidesWhatBelongsToIt) {
  CaseFolders f;
  const fs::path launcher = f.make({{"own/", ""}});
  // Each key tries one form of gameDir. "same" names the launcher folder with a slash added, so a
  // plain text comparison of the two paths would miss the match; "blank" holds only spaces, "gone"
  // doesn't exist, and "odd" is a number where an object belongs.
  write_text(launcher / "launcher_profiles.json",
             R"({"profiles":{"same":{"lastVersionId":"1.20.1","gameDir":")" + launcher.string() +
                 R"(/"},"own":{"lastVersionId":"1.20.1","gameDir":")" +
                 (launcher / "own").string() +
                 R"("},"gone":{"lastVersionId":"1.20.1","gameDir":"/no/such/folder"},)"
                 R"("blank":{"lastVersionId":"1.20.1","gameDir":"  ","lastUsed":)"
                 R"("1970-01-01T00:00:00.000Z"},"odd":7}})");
  const auto found = read_vanilla_profiles(launcher);
  ASSERT_EQ(found.size(), 5u);  // blank, gone, odd, own, same
  // A gameDir of spaces counts as not set, so the profile falls back to the launcher folder and
  // shares its contents.
  EXPECT_EQ(found[0].game_dir, launcher);
  EXPECT_TRUE(found[0].copy_filter.only);
  // A last use at the epoch itself, zero milliseconds, is read as no date at all.
  EXPECT_EQ(found[0].last_played, std::nullopt);
  EXPECT_EQ(found[1].problem, kMissingGameFolder);
  // A profile that isn't an object still gives a record: its key serves as the name, the version
  // is an empty exact one, and no problem is reported.
  EXPECT_EQ(found[2].name, "odd");
  EXPECT_EQ(found[2].game_version, FoundVersion::exact(""));
  EXPECT_EQ(found[2].problem, std::nullopt);
  // The flag follows the folder that gameDir leads to, not whether gameDir is written out: "own"
  // and "same" both set it, but only "same" leads back to the launcher folder.
  EXPECT_FALSE(found[3].copy_filter.only);
  EXPECT_TRUE(found[4].copy_filter.only);

  // An array in place of the profiles object gives an empty list, not an error.
  write_text(launcher / "launcher_profiles.json", R"({"profiles":[]})");
  EXPECT_TRUE(read_vanilla_profiles(launcher).empty());
}

// The launcher writes this placeholder as the last use of the profiles it
// makes itself until they are played.
TEST(VanillaReader, TheLaunchersPlaceholderDateIsNeverPlayed) {
  CaseFolders f;
  const fs::path launcher = f.make({});
  write_text(launcher / "launcher_profiles.json", R"({
  "profiles" : {
    "2f7ae1fa3c1e4b2d8d7c7e1a1b2c3d4e" : {
      "created" : "1970-01-02T00:00:00.000Z",
      "icon" : "Grass",
      "lastUsed" : "1970-01-02T00:00:00.000Z",
      "lastVersionId" : "latest-release",
      "name" : "",
      "type" : "latest-release"
    },
    "b7e3c2d1a0f94e8d9c7b6a5f4e3d2c1b" : {
      "created" : "2024-03-01T09:59:00.000Z",
      "icon" : "Furnace",
      "lastUsed" : "1970-01-02T00:00:00.001Z",
      "lastVersionId" : "1.20.4",
      "name" : "Played",
      "type" : "custom"
    }
  },
  "settings" : {},
  "version" : 3
})");
  const auto found = read_vanilla_profiles(launcher);
  ASSERT_EQ(found.size(), 2u);
  // An empty name on a latest-release profile is replaced by a readable title, so the long key
  // isn't shown.
  EXPECT_EQ(found[0].name, "Latest release");
  EXPECT_EQ(found[0].last_played, std::nullopt);
  // The placeholder is exactly one day, 86,400,000 milliseconds. A single millisecond later
  // already counts as a real date, so the match has to be exact and not a cut-off by age.
  EXPECT_EQ(found[1].last_played, 86'400'001);
}

TEST(VanillaReader, APlainGameFolderNeedsWorldsAndNoProfiles) {
  CaseFolders f;
  // An empty saves folder is enough for a game folder to be recognised.
  auto plain = read_minecraft_folder(f.make({{"saves/", ""}}));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->source, "Minecraft folder");
  EXPECT_TRUE(plain->path.ends_with("/case1#folder"));
  EXPECT_EQ(plain->name, "Your .minecraft worlds & packs");
  EXPECT_EQ(plain->game_version, FoundVersion::latest_release());
  EXPECT_EQ(plain->note, "Worlds, packs and settings used by Lunar, Badlion and Feather");
  // The same number of names as for the first profile of the launcher home above.
  EXPECT_EQ(plain->copy_filter.names.size(), 9u);
  // The mere presence of launcher_profiles.json rules the folder out here, even with no profiles
  // in it; options.txt without a saves folder isn't enough either.
  EXPECT_FALSE(read_minecraft_folder(f.make({{"saves/", ""}, {"launcher_profiles.json", "{}"}})));
  EXPECT_FALSE(read_minecraft_folder(f.make({{"options.txt", ""}})));
}

}  // namespace
}  // namespace quarn
