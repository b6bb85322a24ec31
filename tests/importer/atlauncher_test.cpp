// The ATLauncher and GDLauncher readers, which read the same instance.json
// name: how they tell their files apart and which fields they take.

#include "importer/atlauncher.hpp"

#include <gtest/gtest.h>

#include "importer/reader_common.hpp"
#include "platform/system_memory.hpp"
#include "support/reader_folders.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using namespace testing;

TEST(AtLauncherAndGdLauncherReaders, TellTheirFilesApartAndReadTheirFields) {
  // The folders are numbered in the order of the make calls, and two checks below rest on that
  // number: case1 is the first call and case8 the eighth. A call added or moved between them
  // changes the name to expect.
  CaseFolders f;
  const fs::path both =
      f.make({{"instance.json", R"({"launcher":null,"game_configuration":{},"id":"1.20.1"})"}});
  // The launcher key counts as ATLauncher's marker even with null as its value, and a
  // game_configuration beside it doesn't turn the reader away. With nothing inside to read, the
  // name falls back to the folder's, the loader to vanilla and the play time to 0.
  auto atl = read_atlauncher_instance(both);
  ASSERT_TRUE(atl);
  EXPECT_EQ(atl->source, "ATLauncher");
  EXPECT_EQ(atl->name, "case1");
  EXPECT_EQ(atl->loader, "vanilla");
  EXPECT_EQ(atl->play_time_secs, 0u);

  // A name alone marks neither launcher, so both readers return nothing instead of a row with a
  // problem.
  const fs::path neither = f.make({{"instance.json", R"({"name":"x"})"}});
  EXPECT_FALSE(read_atlauncher_instance(neither));
  EXPECT_FALSE(read_gdlauncher_instance(neither));

  atl = read_atlauncher_instance(f.make(
      {{"instance.json", R"({"id":"1.20.1","minecraftVersion":"1.19","launcher":{"name":"Pack",)"
                         R"("loaderVersion":{"type":"NeoForge","version":""},"totalPlayTime":7200,)"
                         R"("maximumMemory":1024,"lastPlayed":"2024-01-02T03:04:05Z"}})"}}));
  // When both are given, id wins over minecraftVersion: 1.20.1 here, not 1.19.
  EXPECT_EQ(atl->game_version, FoundVersion::exact("1.20.1"));
  EXPECT_EQ(atl->loader, "neoforge");
  // An empty version in the file stays an empty string; it isn't turned into a missing one.
  EXPECT_EQ(atl->loader_version, "");
  EXPECT_EQ(atl->play_time_secs, 7200u);
  EXPECT_EQ(atl->memory_mb, 1024u);
  // The ISO date becomes milliseconds since the epoch: 1704164645 seconds times 1000.
  EXPECT_EQ(atl->last_played, 1704164645000);
  // Only the number of names is held here, so a name added to or taken from this reader's filter
  // must change the 6 as well.
  EXPECT_EQ(atl->copy_filter.names.size(), 6u);

  // An id that is there but empty still shuts out minecraftVersion and leaves the version unknown;
  // only the second record, with no id at all, falls back to 1.19. The play times 7200.5 and -1
  // aren't whole counts of seconds and both read as 0. A maximumMemory of 128 is dropped, just as
  // a missing one is.
  const std::pair<const char*, FoundVersion> versions[] = {
      {R"({"id":"","minecraftVersion":"1.19","launcher":{"totalPlayTime":7200.5}})",
       FoundVersion::unknown()},
      {R"({"minecraftVersion":"1.19","launcher":{"totalPlayTime":-1,"maximumMemory":128}})",
       FoundVersion::exact("1.19")},
  };
  for (auto [json, version] : versions) {
    atl = read_atlauncher_instance(f.make({{"instance.json", json}}));
    EXPECT_EQ(atl->game_version, version) << json;
    EXPECT_EQ(atl->play_time_secs, 0u) << json;
    EXPECT_EQ(atl->memory_mb, std::nullopt) << json;
  }

  // The older record wraps the version in Standard. Of its mod loaders the first entry is taken,
  // so Quilt is passed over, and within that entry type_ wins over type: forge, not fabric.
  auto gd = read_gdlauncher_instance(f.make(
      {{"instance.json",
        R"({"name":"GD","game_configuration":{"version":{"Standard":{"release":"1.20.4",)"
        R"("modloaders":[{"type_":"Forge","type":"Fabric","version":"49.0.1"},{"type_":"Quilt"}]}}},)"
        R"("seconds_played":600})"},
       {"instance/", ""}}));
  ASSERT_TRUE(gd);
  EXPECT_EQ(gd->source, "GDLauncher");
  EXPECT_EQ(gd->loader, "forge");
  EXPECT_EQ(gd->loader_version, "49.0.1");
  EXPECT_EQ(gd->play_time_secs, 600u);
  EXPECT_EQ(gd->game_dir, fs::path(gd->path) / "instance");
  // The empty instance folder made beside the record is what keeps the problem away; the next
  // record has none and gets kMissingGameFolder.
  EXPECT_EQ(gd->problem, std::nullopt);

  gd = read_gdlauncher_instance(f.make(
      {{"instance.json",
        R"({"game_configuration":{"version":{"Standard":{"release":"1.20.4","modloaders":[]}}}})"}}));
  // An empty list of mod loaders means vanilla. The row is still returned without its game folder,
  // so the player can be told why.
  EXPECT_EQ(gd->loader, "vanilla");
  EXPECT_EQ(gd->problem, kMissingGameFolder);

  auto old = read_gdlauncher_config(
      f.make({{"config.json", R"({"name":"Named","loader":{"mcVersion":"1.16.5",)"
                              R"("loaderType":"forge","loaderVersion":"36.2.39"},)"
                              R"("timePlayed":300,"javaMemory":1024})"}}));
  ASSERT_TRUE(old);
  // The name in config.json is passed over for the folder's own.
  EXPECT_EQ(old->name, "case8");
  EXPECT_EQ(old->game_version, FoundVersion::exact("1.16.5"));
  EXPECT_EQ(old->loader, "forge");
  EXPECT_EQ(old->loader_version, "36.2.39");
  EXPECT_EQ(old->play_time_secs, 300u * 60);  // minutes
  EXPECT_EQ(old->memory_mb, 1024u);
  // With false the names are those the copy leaves behind; true would make them the only ones it
  // takes.
  EXPECT_EQ(old->copy_filter, (CopyFilter{false, {"config.json"}}));
  // The loader object is the marker: an mcVersion at the top level doesn't make the file
  // GDLauncher's.
  EXPECT_FALSE(read_gdlauncher_config(f.make({{"config.json", R"({"mcVersion":"1.16.5"})"}})));
}

// ATLauncher's instance.json as Gson writes it today: nulls left out, and
// the last play as ms since the epoch (0 for never).
TEST(AtLauncherAndGdLauncherReaders, AtLauncherTellsTheLastPlayInMilliseconds) {
  CaseFolders f;
  // The argument is pasted into the record without quotes, so it reaches the reader as a JSON
  // number and not as a date text. Each call makes a folder of its own.
  auto read = [&](const char* last_played) {
    return read_atlauncher_instance(f.make({{"instance.json", std::string(R"({
  "id": "1.20.1",
  "type": "release",
  "mainClass": "net.fabricmc.loader.impl.launch.knot.KnotClient",
  "minecraftVersion": "1.20.1",
  "launcher": {
    "name": "Fabric Fun",
    "pack": "Fabric Fun",
    "version": "1.20.1",
    "loaderVersion": {"version": "0.15.3", "rawVersion": "0.15.3", "recommended": false,
                      "type": "Fabric"},
    "isDev": false,
    "lastPlayed": )") + last_played + R"(,
    "numPlays": 3,
    "totalPlayTime": 7200,
    "maximumMemory": 1024
  }
})"}}));
  };
  auto r = read("1706933106000");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->name, "Fabric Fun");
  EXPECT_EQ(r->loader, "fabric");
  EXPECT_EQ(r->last_played, 1706933106000);
  // Zero and negative times both come back as no last play, not as a date in or before 1970.
  EXPECT_EQ(read("0")->last_played, std::nullopt);
  EXPECT_EQ(read("-5")->last_played, std::nullopt);
}

// GDLauncher's instance.json today ("_version": "1"): the version is no
// longer wrapped in Standard, and the record holds the memory, the extra
// Java arguments, the resolution and the last play.
TEST(AtLauncherAndGdLauncherReaders, GdLauncherReadsItsCurrentRecord) {
  CaseFolders f;
  const fs::path folder =
      f.make({{"instance.json", R"({"_version": "1", "name": "Fabric Carbon", "icon": null,
 "last_played": "2024-06-01T09:00:00Z", "seconds_played": 5400,
 "game_configuration": {
   "version": {"release": "1.20.1", "modloaders": [{"type": "Fabric", "version": "0.15.11"}]},
   "global_java_args": true, "extra_java_args": "-XX:+UseZGC",
   "memory": {"min_mb": 1024, "max_mb": 4096}, "game_resolution": "custom:1280x720"},
 "modpack": null, "notes": ""})"},
              {"instance/mods/", ""}});
  auto gd = read_gdlauncher_instance(folder);
  ASSERT_TRUE(gd);
  EXPECT_EQ(gd->name, "Fabric Carbon");
  EXPECT_EQ(gd->game_version, FoundVersion::exact("1.20.1"));
  // This entry has no type_, so the loader comes from type.
  EXPECT_EQ(gd->loader, "fabric");
  EXPECT_EQ(gd->loader_version, "0.15.11");
  EXPECT_EQ(gd->play_time_secs, 5400u);
  EXPECT_EQ(gd->last_played, 1717232400000);
  // The limit taken is max_mb, not min_mb. The expected value goes through accept_memory_mb
  // because what is accepted depends on the memory of the machine running the test; a bare 4096
  // could fail on a small one.
  EXPECT_EQ(gd->memory_mb, accept_memory_mb(4096, total_memory_bytes()));
  // The extra arguments are read although global_java_args is true.
  EXPECT_EQ(gd->jvm_args, "-XX:+UseZGC");
  // The size is cut out of the text custom:1280x720.
  EXPECT_EQ(gd->window, (WindowSettings{true, 1280, 720, false}));
  EXPECT_EQ(gd->game_dir, folder / "instance");
  EXPECT_EQ(gd->problem, std::nullopt);

  gd = read_gdlauncher_instance(
      f.make({{"instance.json", R"({"_version": "1", "name": "Vanilla", "game_configuration": {
   "version": {"release": "1.21", "modloaders": []}, "global_java_args": true,
   "extra_java_args": "", "memory": null, "game_resolution": null}})"},
              {"instance/", ""}}));
  EXPECT_EQ(gd->loader, "vanilla");
  EXPECT_EQ(gd->game_version, FoundVersion::exact("1.21"));
  // Empty arguments count as none given, the same as null does for the memory and the resolution.
  EXPECT_EQ(gd->jvm_args, std::nullopt);
  EXPECT_EQ(gd->memory_mb, std::nullopt);
  EXPECT_EQ(gd->window, std::nullopt);
}

// The older GDLauncher's config.json: a minute of play is one, and Forge's
// version carries the game version in front.
TEST(AtLauncherAndGdLauncherReaders, TheOlderGdLauncherCountsMinutesAndPrefixesForge) {
  CaseFolders f;
  auto old = read_gdlauncher_config(
      f.make({{"config.json", R"({"loader":{"loaderType":"forge","mcVersion":"1.12.2",)"
                              R"("loaderVersion":"1.12.2-14.23.5.2860","fileID":null},)"
                              R"("timePlayed":90,"background":null})"}}));
  ASSERT_TRUE(old);
  // 90 minutes times 60 gives 5400 seconds.
  EXPECT_EQ(old->play_time_secs, 5400u);
  EXPECT_EQ(old->loader, "forge");
  // The mcVersion 1.12.2 and its dash are cut from the front of 1.12.2-14.23.5.2860.
  EXPECT_EQ(old->loader_version, "14.23.5.2860");
  old = read_gdlauncher_config(
      f.make({{"config.json", R"({"loader":{"loaderType":"fabric","mcVersion":"1.16.5",)"
                              R"("loaderVersion":"0.11.3"},"timePlayed":1})"}}));
  // A version without that prefix is kept whole.
  EXPECT_EQ(old->loader_version, "0.11.3");
  EXPECT_EQ(old->play_time_secs, 60u);
}

}  // namespace
}  // namespace quarn
