// Each launcher's reader on small folders written the way that launcher
// keeps them: what it finds, what it gives no record for, and the problem
// it tells.

#include <gtest/gtest.h>

#include "importer/atlauncher.hpp"
#include "importer/classify.hpp"
#include "importer/curseforge.hpp"
#include "importer/modrinth_app.hpp"
#include "importer/multimc.hpp"
#include "importer/vanilla.hpp"
#include "platform/system_memory.hpp"
#include "support/launcher_fixtures.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_text;

// These two texts are compared whole with a record's problem, so they must match the readers'
// wording to the letter.
constexpr const char* kMissingGameFolder =
    "This instance has no game folder yet. Launch it once in its own launcher, then import it.";
constexpr const char* kUnknownVersion = "Couldn't tell which Minecraft version this uses.";

// One folder per case under a temporary folder, its files given by name.
struct Folders {
  TempDir dir;
  // Counts the folders made so far and numbers their names. Tests that expect a name taken from
  // the folder, such as "case12", depend on how many were made before, so a case added in the
  // middle shifts those numbers.
  int made = 0;
  // Creates the next numbered folder, fills it and returns its path. An empty list still gives an
  // existing, empty folder.
  fs::path make(const std::vector<std::pair<std::string, std::string>>& files) {
    const fs::path folder = dir / ("case" + std::to_string(++made));
    fs::create_directories(folder);
    for (const auto& [name, text] : files) {
      // A name ending in a slash asks for an empty folder, and its text is ignored; any other name
      // becomes a file with that text.
      if (name.ends_with("/"))
        fs::create_directories(folder / name);
      else
        write_text(folder / name, text);
    }
    return folder;
  }
};

// Wraps components in the smallest mmc-pack.json text the tests need. Several components must come
// with their own commas between them.
std::string pack(const std::string& components) {
  return R"({"components":[)" + components + "]}";
}

TEST(MultiMcReader, ReadsTheComponentsAndTheOverriddenSettings) {
  Folders f;
  auto read = [&](const std::vector<std::pair<std::string, std::string>>& files) {
    return read_multimc_instance(f.make(files), "Prism Launcher");
  };
  // Each setting here has its Override switch on. The oddities are deliberate: a quoted name with
  // spaces, a number with a plus sign, an empty JvmArgs, a window height that isn't a number, and
  // two loaders side by side.
  auto r =
      read({{"instance.cfg",
             "InstanceType=OneSix\nname=\"  Pack  \"\ntotalTimePlayed=+3600\n"
             "lastLaunchTime=1700000000000\nOverrideMemory=true\nMaxMemAlloc=1024\n"
             "OverrideJavaArgs=true\nJvmArgs=\nOverrideWindow=true\n"
             "MinecraftWinHeight=abc\nLaunchMaximized=true\n"},
            {"mmc-pack.json", pack(R"({"uid":"net.minecraft","version":"1.20.1"},)"
                                   R"({"uid":"net.fabricmc.fabric-loader","version":"0.15.3"},)"
                                   R"({"uid":"org.quiltmc.quilt-loader","cachedVersion":"0.19.0"},)"
                                   R"({"uid":"org.lwjgl3","version":"3.3.1"})")},
            {".minecraft/", ""},
            {"minecraft/", ""}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->source, "Prism Launcher");
  // The quotes are removed but the spaces inside them stay.
  EXPECT_EQ(r->name, "  Pack  ");
  EXPECT_EQ(r->game_version, FoundVersion::exact("1.20.1"));
  // Fabric and Quilt are both listed and Quilt wins. Its component has no "version", so
  // "cachedVersion" supplies 0.19.0. The LWJGL component has no effect on the loader.
  EXPECT_EQ(r->loader, "quilt");
  EXPECT_EQ(r->loader_version, "0.19.0");
  // Both possible game folders exist, so this shows which one is preferred here.
  EXPECT_EQ(r->game_dir, fs::path(r->path) / ".minecraft");
  EXPECT_EQ(r->play_time_secs, 3600u);
  EXPECT_EQ(r->last_played, 1700000000000);
  EXPECT_EQ(r->memory_mb, 1024u);
  // Arguments overridden with nothing are an empty string, which differs from no override at all,
  // checked as nullopt in the next test.
  EXPECT_EQ(r->jvm_args, "");
  ASSERT_TRUE(r->window);
  // The width isn't given and the height "abc" doesn't parse, so both fall back to 854 by 480,
  // while the switch and the maximized state are still taken.
  EXPECT_EQ(*r->window, (WindowSettings{true, 854, 480, true}));
  EXPECT_EQ(r->copy_filter, CopyFilter{});
  EXPECT_EQ(r->problem, std::nullopt);
}

TEST(MultiMcReader, FallsBackQuietlyAndTellsWhatCantBeImported) {
  Folders f;
  const std::string v1201 = pack(R"({"uid":"net.minecraft","version":"1.20.1"})");
  auto read = [&](const std::vector<std::pair<std::string, std::string>>& files) {
    return read_multimc_instance(f.make(files), "MultiMC / Prism");
  };
  // Settings that don't parse, or aren't switched on exactly, aren't taken.
  auto r = read({{"instance.cfg",
                  "name=   \ntotalTimePlayed=-5\nlastLaunchTime=0\nOverrideMemory=True\n"
                  "MaxMemAlloc=4096\nOverrideWindow=True\nJvmArgs=-Xmx1G\n"},
                 {"mmc-pack.json", v1201},
                 {"minecraft/", ""}});
  ASSERT_TRUE(r);
  // A name of spaces only counts as none, and the folder's name takes its place.
  EXPECT_EQ(r->name, "case1");
  EXPECT_EQ(r->game_dir, fs::path(r->path) / "minecraft");
  // The negative play time becomes zero, and a last launch of 0 below means the instance was not
  // played yet.
  EXPECT_EQ(r->play_time_secs, 0u);
  EXPECT_EQ(r->last_played, std::nullopt);
  // 4096 would be a usable amount, but the switch says "True" and only "true" turns it on. JvmArgs
  // below has no switch at all and is ignored as well.
  EXPECT_EQ(r->memory_mb, std::nullopt);
  EXPECT_EQ(r->jvm_args, std::nullopt);
  EXPECT_EQ(r->window, std::nullopt);

  r = read({{"instance.cfg", "OverrideMemory=true\nMaxMemAlloc=256\nInstanceType=Legacy\n"},
            {"mmc-pack.json", v1201},
            {".minecraft/", ""}});
  // Here the switch is right and the amount is what's refused: 256 is too little, where the test
  // above takes 1024.
  EXPECT_EQ(r->memory_mb, std::nullopt);
  // The version and game folder are both fine, so the instance type alone causes the problem.
  EXPECT_EQ(r->problem, "This instance type isn't supported.");

  // A component without uid spoils the whole file; so does a byte order mark.
  r = read(
      {{"mmc-pack.json", pack(R"({"uid":"net.minecraft","version":"1.20.1"},{"version":"x"})")},
       {".minecraft/", ""}});
  // There is no instance.cfg in this case, so the name comes from the third folder made.
  EXPECT_EQ(r->name, "case3");
  EXPECT_EQ(r->problem, kUnknownVersion);
  r = read({{"mmc-pack.json", "\xEF\xBB\xBF" + v1201}, {".minecraft/", ""}});
  // The CurseForge reader does accept a byte order mark, so the two readers must not be given the
  // same handling.
  EXPECT_EQ(r->problem, kUnknownVersion);
  r = read({{"mmc-pack.json", R"({"components":[],"components":[]})"}, {".minecraft/", ""}});
  EXPECT_EQ(r->problem, kUnknownVersion);

  // A version given as empty stays an exact empty id; none at all is unknown.
  r = read(
      {{"mmc-pack.json", pack(R"({"uid":"net.minecraft","version":""})")}, {".minecraft/", ""}});
  // An exact empty id and an unknown version are different values, and the next case, without a
  // version key, gives the other one.
  EXPECT_EQ(r->game_version, FoundVersion::exact(""));
  r = read({{"mmc-pack.json", pack(R"({"uid":"net.minecraft"})")}, {".minecraft/", ""}});
  EXPECT_EQ(r->game_version, FoundVersion::unknown());

  r = read({{"instance.cfg", "name=No Game\n"}, {"mmc-pack.json", v1201}});
  // The version is known, but neither "minecraft" nor ".minecraft" exists.
  EXPECT_EQ(r->problem, kMissingGameFolder);

  // An instance.cfg without a single key, and no mmc-pack.json, isn't taken for an instance even
  // though a game folder is there.
  EXPECT_FALSE(read({{"instance.cfg", "no keys here\n"}, {".minecraft/", ""}}));
}

TEST(MultiMcReader, TheInstancesFolderComesFromTheLaunchersConfiguration) {
  Folders f;
  // The last two cases show how the configuration is chosen. A prismlauncher.cfg without keys is
  // passed over and polymc.cfg is asked. A polymc.cfg with some key ends the search even without
  // InstanceDir, so multimc.cfg isn't read and the default "instances" is used.
  const struct {
    std::vector<std::pair<std::string, std::string>> files;
    fs::path expected;  // relative to the launcher folder, or absolute
  } cases[] = {
      {{}, "instances"},
      {{{"prismlauncher.cfg", "InstanceDir=mine\n"}}, "mine"},
      {{{"prismlauncher.cfg", "InstanceDir=/elsewhere/insts\n"}}, "/elsewhere/insts"},
      {{{"prismlauncher.cfg", "InstanceDir=  \n"}}, "instances"},
      {{{"prismlauncher.cfg", "\n"}, {"polymc.cfg", "InstanceDir=poly\n"}}, "poly"},
      {{{"polymc.cfg", "Other=1\n"}, {"multimc.cfg", "InstanceDir=multi\n"}}, "instances"},
  };
  for (const auto& c : cases) {
    const fs::path launcher = f.make(c.files);
    // Joining with an absolute path yields that path alone, so "/elsewhere/insts" can be compared
    // in the same way as the relative ones.
    EXPECT_EQ(multimc_instances_dir(launcher), launcher / c.expected) << c.expected;
  }
}

TEST(CurseForgeReader, SplitsTheLoaderNameAndTakesTheOverriddenMemory) {
  Folders f;
  struct Case {
    std::string json;
    FoundVersion version;
    std::string loader;
    std::optional<std::string> loader_version;
  };
  // The name is split at its first dash. A trailing game version is cut only if it equals the
  // instance's own: "fabric-0.15.3-1.20.1" gives 0.15.3 for 1.20.1, but 0.15.3-1.20.1 for 1.20.2.
  // An empty gameVersion is kept as unknown, while one that isn't a string falls back to
  // minecraftVersion. Even an array at the top gives a record.
  const Case cases[] = {
      {R"({"gameVersion":"1.20.1","baseModLoader":{"name":"forge-47.2.0"}})",
       FoundVersion::exact("1.20.1"), "forge", "47.2.0"},
      {R"({"gameVersion":"1.20.1","baseModLoader":{"name":"fabric-0.15.3-1.20.1"}})",
       FoundVersion::exact("1.20.1"), "fabric", "0.15.3"},
      {R"({"gameVersion":"1.20.2","baseModLoader":{"name":"fabric-0.15.3-1.20.1"}})",
       FoundVersion::exact("1.20.2"), "fabric", "0.15.3-1.20.1"},
      {R"({"gameVersion":"1.20.4","baseModLoader":{"name":"NeoForge-20.4.80"}})",
       FoundVersion::exact("1.20.4"), "neoforge", "20.4.80"},
      {R"({"gameVersion":"1.20.1","baseModLoader":{"name":"forge"}})",
       FoundVersion::exact("1.20.1"), "forge", std::nullopt},
      {R"({"gameVersion":"1.20.1","baseModLoader":{"name":"forge-"}})",
       FoundVersion::exact("1.20.1"), "forge", std::nullopt},
      {R"({"gameVersion":"1.20.1","baseModLoader":{"name":""}})", FoundVersion::exact("1.20.1"),
       "vanilla", std::nullopt},
      {R"({"baseModLoader":{"minecraftVersion":"1.19.2","name":"-0.1"}})",
       FoundVersion::exact("1.19.2"), "vanilla", "0.1"},
      {R"({"gameVersion":"","baseModLoader":{"minecraftVersion":"1.19.2"}})",
       FoundVersion::unknown(), "vanilla", std::nullopt},
      {R"({"gameVersion":7,"baseModLoader":{"minecraftVersion":"1.19.2","name":7}})",
       FoundVersion::exact("1.19.2"), "vanilla", std::nullopt},
      {R"([1,2])", FoundVersion::unknown(), "vanilla", std::nullopt},
  };
  // These eleven cases each make a folder, which is why the next one is "case12".
  for (const auto& c : cases) {
    auto r = read_curseforge_instance(f.make({{"minecraftinstance.json", c.json}}));
    ASSERT_TRUE(r) << c.json;
    EXPECT_EQ(r->game_version, c.version) << c.json;
    EXPECT_EQ(r->loader, c.loader) << c.json;
    EXPECT_EQ(r->loader_version, c.loader_version) << c.json;
    EXPECT_EQ(r->source, "CurseForge");
  }

  // The text opens with a byte order mark, which must not keep the file from being read.
  auto r = read_curseforge_instance(f.make(
      {{"minecraftinstance.json",
        "\xEF\xBB\xBF"
        R"({"name":"  ","gameVersion":"1.12.2",)"
        R"("baseModLoader":{"name":"liteloader-1.12.2"},"lastPlayed":"2024-01-02T03:04:05Z",)"
        R"("isMemoryOverride":true,"allocatedMemory":1024})"}}));
  ASSERT_TRUE(r);
  // A blank name gives way to the folder's name.
  EXPECT_EQ(r->name, "case12");
  EXPECT_EQ(r->problem, "liteloader instances aren't supported yet.");
  // 2024-01-02T03:04:05Z is 1704164645 seconds after the epoch, stored here in milliseconds.
  EXPECT_EQ(r->last_played, 1704164645000);
  EXPECT_EQ(r->memory_mb, 1024u);
  // The game plays in the instance folder itself, with the launcher's own files beside it; the
  // filter below names those.
  EXPECT_EQ(r->game_dir, fs::path(r->path));
  EXPECT_EQ(r->copy_filter,
            (CopyFilter{false, {"minecraftinstance.json", "profileImage", ".curseclient"}}));

  // In turn the switch is off, is a string instead of a boolean, and is on but with an amount
  // written as a fraction. None of them may set the memory.
  for (const char* memory : {R"("isMemoryOverride":false,"allocatedMemory":1024)",
                             R"("isMemoryOverride":"true","allocatedMemory":1024)",
                             R"("isMemoryOverride":true,"allocatedMemory":1024.0)"}) {
    r = read_curseforge_instance(
        f.make({{"minecraftinstance.json",
                 std::string(R"({"lastPlayed":"2024-01-02T03:04:05",)") + memory + "}"}}));
    EXPECT_EQ(r->memory_mb, std::nullopt) << memory;
    // The same time as above but without the "Z": with no zone it isn't a definite moment, so it
    // is not taken.
    EXPECT_EQ(r->last_played, std::nullopt);
  }
  // Broken JSON gives no record, unlike the valid but useless array in the table.
  EXPECT_FALSE(read_curseforge_instance(f.make({{"minecraftinstance.json", "{"}})));
}

TEST(AtLauncherAndGdLauncherReaders, TellTheirFilesApartAndReadTheirFields) {
  Folders f;
  // The keys of both launchers are in one file. ATLauncher's reader accepts it because "launcher"
  // is present, even though its value is null.
  const fs::path both =
      f.make({{"instance.json", R"({"launcher":null,"game_configuration":{},"id":"1.20.1"})"}});
  auto atl = read_atlauncher_instance(both);
  ASSERT_TRUE(atl);
  EXPECT_EQ(atl->source, "ATLauncher");
  EXPECT_EQ(atl->name, "case1");
  EXPECT_EQ(atl->loader, "vanilla");
  EXPECT_EQ(atl->play_time_secs, 0u);

  // With neither key, both readers must decline, so that a folder with some other instance.json
  // can still be tried as something else.
  const fs::path neither = f.make({{"instance.json", R"({"name":"x"})"}});
  EXPECT_FALSE(read_atlauncher_instance(neither));
  EXPECT_FALSE(read_gdlauncher_instance(neither));

  atl = read_atlauncher_instance(f.make(
      {{"instance.json", R"({"id":"1.20.1","minecraftVersion":"1.19","launcher":{"name":"Pack",)"
                         R"("loaderVersion":{"type":"NeoForge","version":""},"totalPlayTime":7200,)"
                         R"("maximumMemory":1024,"lastPlayed":"2024-01-02T03:04:05Z"}})"}}));
  // "id" goes before "minecraftVersion", which says 1.19 here.
  EXPECT_EQ(atl->game_version, FoundVersion::exact("1.20.1"));
  EXPECT_EQ(atl->loader, "neoforge");
  // An empty loader version is kept as it is, where the CurseForge reader turns the empty part of
  // "forge-" into none.
  EXPECT_EQ(atl->loader_version, "");
  EXPECT_EQ(atl->play_time_secs, 7200u);
  EXPECT_EQ(atl->memory_mb, 1024u);
  EXPECT_EQ(atl->last_played, 1704164645000);
  EXPECT_EQ(atl->copy_filter.names.size(), 6u);

  // An "id" that is present but empty hides minecraftVersion, so the version is unknown; only
  // without "id" is 1.19 used. Play times of 7200.5 and -1 both count as zero, and 128 is too
  // little memory to be taken.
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

  auto gd = read_gdlauncher_instance(f.make(
      {{"instance.json",
        R"({"name":"GD","game_configuration":{"version":{"Standard":{"release":"1.20.4",)"
        R"("modloaders":[{"type_":"Forge","type":"Fabric","version":"49.0.1"},{"type_":"Quilt"}]}}},)"
        R"("seconds_played":600})"},
       {"instance/", ""}}));
  ASSERT_TRUE(gd);
  EXPECT_EQ(gd->source, "GDLauncher");
  // "type_" goes before "type", and the first entry of the list before the second, so neither
  // Fabric nor Quilt is chosen.
  EXPECT_EQ(gd->loader, "forge");
  EXPECT_EQ(gd->loader_version, "49.0.1");
  EXPECT_EQ(gd->play_time_secs, 600u);
  // The game folder is the "instance" subfolder, which was created above for this reason.
  EXPECT_EQ(gd->game_dir, fs::path(gd->path) / "instance");
  EXPECT_EQ(gd->problem, std::nullopt);

  gd = read_gdlauncher_instance(f.make(
      {{"instance.json",
        R"({"game_configuration":{"version":{"Standard":{"release":"1.20.4","modloaders":[]}}}})"}}));
  EXPECT_EQ(gd->loader, "vanilla");
  // No "instance" subfolder was made this time. The empty modloaders list is no problem and simply
  // means vanilla.
  EXPECT_EQ(gd->problem, kMissingGameFolder);

  auto old = read_gdlauncher_config(
      f.make({{"config.json", R"({"name":"Named","loader":{"mcVersion":"1.16.5",)"
                              R"("loaderType":"forge","loaderVersion":"36.2.39"},)"
                              R"("timePlayed":300,"javaMemory":1024})"}}));
  ASSERT_TRUE(old);
  // The "name" in config.json is ignored and the folder's name is used; this is the eighth folder
  // made in the test.
  EXPECT_EQ(old->name, "case8");
  EXPECT_EQ(old->game_version, FoundVersion::exact("1.16.5"));
  EXPECT_EQ(old->loader, "forge");
  EXPECT_EQ(old->loader_version, "36.2.39");
  EXPECT_EQ(old->play_time_secs, 300u);
  EXPECT_EQ(old->memory_mb, 1024u);
  EXPECT_EQ(old->copy_filter, (CopyFilter{false, {"config.json"}}));
  // mcVersion has to stand inside "loader"; without that object the file isn't taken for this
  // launcher's.
  EXPECT_FALSE(read_gdlauncher_config(f.make({{"config.json", R"({"mcVersion":"1.16.5"})"}})));
}

TEST(ModrinthAppReader, TakesTheDatabaseOverTheProfileFilesAndChangesNothing) {
  TempDir home;
  const testing::LauncherHome h = testing::lay_out_launcher_home(home.path());
  // Must come before the read, so that anything the reader adds or changes shows as a difference.
  const auto before = testing::tree_listing(h.modrinth);

  const auto found = read_modrinth_app_db(h.modrinth);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name, "Fabric Profile");
  EXPECT_EQ(found[0].path, (h.modrinth / "profiles/fabric-profile").string());
  EXPECT_EQ(found[0].loader, "fabric");
  EXPECT_EQ(found[0].loader_version, std::nullopt);  // "stable"
  EXPECT_EQ(found[0].copy_filter, (CopyFilter{false, {"profile.json"}}));
  EXPECT_EQ(found[1].name, "Plain Profile");
  EXPECT_EQ(found[1].loader, "vanilla");
  EXPECT_EQ(found[1].problem, std::nullopt);
  // Opened where it lies, a database in WAL mode would get its -shm and
  // -wal files beside it.
  EXPECT_EQ(testing::tree_listing(h.modrinth), before);

  // Without a profiles table the profile files speak.
  const auto files = read_modrinth_app_db(h.theseus);
  // The fallback to profile files gives the same kind of record, with the version "0.22.0" kept
  // because it is a definite one.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, "Json Profile");
  EXPECT_EQ(files[0].loader, "quilt");
  EXPECT_EQ(files[0].loader_version, "0.22.0");
  EXPECT_EQ(files[0].game_version, FoundVersion::exact("1.20.2"));

  // Takes the records already read and keeps those at one path; a path differing only in case
  // keeps none.
  EXPECT_EQ(keep_found_by_path(found, (h.modrinth / "profiles/plain-profile").string()).size(), 1u);
  EXPECT_TRUE(keep_found_by_path(found, (h.modrinth / "profiles/Plain-Profile").string()).empty());
}

TEST(ModrinthAppReader, ReadsRowsThatLiveOnlyInTheWriteAheadLog) {
  TempDir data;
  testing::make_sqlite_db(
      data / "app.db",
      {"CREATE TABLE profiles (path TEXT, name TEXT, game_version TEXT, mod_loader TEXT, "
       "mod_loader_version TEXT)",
       "INSERT INTO profiles VALUES ('/abs/gone', 'Gone', '', 'liteloader', '0.15.3')",
       "INSERT INTO profiles VALUES ('missing', 'Missing', '1.20.1', 'fabric', '0.15.3')",
       "INSERT INTO profiles VALUES ('blob', 'Blob', X'0102', NULL, NULL)"},
      true);
  // Makes sure the log is really there, since otherwise the rows would be read from the main file
  // and nothing would be shown.
  ASSERT_TRUE(fs::exists(data / "app.db-wal"));
  const auto before = testing::tree_listing(data.path());
  const auto found = read_modrinth_app_db(data.path());
  // The row with a blob for its version is left out without failing the other two.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].path, "/abs/gone");
  EXPECT_EQ(found[0].problem, kUnknownVersion);
  EXPECT_EQ(found[1].loader_version, "0.15.3");
  EXPECT_EQ(found[1].problem, kMissingGameFolder);
  // The log that was there before the read must also still be there afterwards, unchanged in the
  // listing.
  EXPECT_EQ(testing::tree_listing(data.path()), before);
}

TEST(ModrinthAppReader, ProfileFilesNameTheirMetadataAsStored) {
  Folders f;
  auto r = read_modrinth_profile(
      f.make({{"profile.json",
               R"({"metadata":{"name":"","game_version":"1.20.1","loader_version":"x"}})"}}));
  ASSERT_TRUE(r);
  // An empty name in the metadata is a stored name and stays, while the object without metadata
  // below is named after its folder.
  EXPECT_EQ(r->name, "");
  // No loader is given, so its version "x" has nothing to belong to.
  EXPECT_EQ(r->loader_version, std::nullopt);
  r = read_modrinth_profile(f.make({{"profile.json", "{}"}}));
  EXPECT_EQ(r->name, "case2");
  EXPECT_EQ(r->loader, "vanilla");
  EXPECT_EQ(r->problem, kUnknownVersion);
  EXPECT_FALSE(read_modrinth_profile(f.make({{"profile.json", "nope"}})));
}

TEST(VanillaReader, EveryProfileBecomesARecordInKeyOrder) {
  TempDir home;
  const testing::LauncherHome h = testing::lay_out_launcher_home(home.path());
  const auto found = read_vanilla_profiles(h.minecraft);
  const std::string base = h.minecraft.string();
  std::vector<std::string> paths, names;
  // Paths and names are gathered first so that the order and the count are checked in one
  // comparison.
  for (const auto& f : found) {
    paths.push_back(f.path);
    names.push_back(f.name);
    EXPECT_EQ(f.source, "Minecraft Launcher");
  }
  // A record's path is the launcher's folder, a "#" and the profile's key, since several profiles
  // share one folder. A key may hold a "#" itself, as "e-neo#x" does, so a path can't be split at
  // its last "#".
  EXPECT_EQ(paths,
            (std::vector<std::string>{base + "#a-latest", base + "#b-fabric", base + "#c-forge",
                                      base + "#d-optifine", base + "#e-neo#x", base + "#f-snapshot",
                                      base + "#g-unknown"}));
  // "d-optifine" and "f-snapshot" are named by their keys, the others by a name of their own.
  EXPECT_EQ(names, (std::vector<std::string>{"Latest release", "Fabric 1.20.4", "Forge Own Folder",
                                             "d-optifine", "Neo", "f-snapshot", "Unknown Neo"}));
  // The latest release is kept as such and not turned into a fixed version number.
  EXPECT_EQ(found[0].game_version, FoundVersion::latest_release());
  EXPECT_EQ(found[0].copy_filter.names.size(), 9u);
  // This profile plays in the launcher's shared folder, so only the listed names belong to it.
  EXPECT_TRUE(found[0].copy_filter.only);
  EXPECT_EQ(found[1].copy_filter.names.size(), 12u);
  EXPECT_EQ(found[1].last_played, 1709287200000);
  EXPECT_EQ(found[1].memory_mb, 1024u);
  // A relative gameDir belongs to the launcher's folder.
  EXPECT_EQ(found[2].game_dir, h.minecraft / "forge-dir");
  EXPECT_EQ(found[2].problem, std::nullopt);
  // A profile with a game folder of its own isn't limited to a list of names, so the meaning of
  // the filter is reversed.
  EXPECT_FALSE(found[2].copy_filter.only);
  EXPECT_EQ(found[2].copy_filter.names.size(), 7u);
  // What is lost is told as a note, which is separate from a problem.
  EXPECT_EQ(found[3].note, "OptiFine itself isn't carried over");
  EXPECT_EQ(found[5].game_version, FoundVersion::latest_snapshot());
  EXPECT_EQ(found[6].problem, kUnknownVersion);
}

TEST(VanillaReader, TheProfilesGameFolderDecidesWhatBelongsToIt) {
  Folders f;
  const fs::path launcher = f.make({{"own/", ""}});
  // Written after the folder is made, because the text contains the folder's absolute path. "same"
  // points to the launcher's own folder with a slash at the end, "own" to a subfolder, and "gone"
  // to nothing.
  write_text(launcher / "launcher_profiles.json",
             R"({"profiles":{"same":{"lastVersionId":"1.20.1","gameDir":")" + launcher.string() +
                 R"(/"},"own":{"lastVersionId":"1.20.1","gameDir":")" +
                 (launcher / "own").string() +
                 R"("},"gone":{"lastVersionId":"1.20.1","gameDir":"/no/such/folder"},)"
                 R"("blank":{"lastVersionId":"1.20.1","gameDir":"  ","lastUsed":)"
                 R"("1970-01-01T00:00:00.000Z"},"odd":7}})");
  const auto found = read_vanilla_profiles(launcher);
  // The keys are in another order in the file; the records come sorted, which the indexes below
  // rely on.
  ASSERT_EQ(found.size(), 5u);  // blank, gone, odd, own, same
  // A gameDir of spaces counts as not given, so the launcher's folder is used and the filter is
  // limited to names.
  EXPECT_EQ(found[0].game_dir, launcher);
  EXPECT_TRUE(found[0].copy_filter.only);
  // A last use at the epoch means never played.
  EXPECT_EQ(found[0].last_played, std::nullopt);
  EXPECT_EQ(found[1].problem, kMissingGameFolder);
  EXPECT_EQ(found[2].name, "odd");
  // The entry is a number instead of an object, yet it still gives a record named by its key. Its
  // version is an exact empty id, not an unknown one, so no problem is told.
  EXPECT_EQ(found[2].game_version, FoundVersion::exact(""));
  EXPECT_EQ(found[2].problem, std::nullopt);
  EXPECT_FALSE(found[3].copy_filter.only);
  // The trailing slash in gameDir must not make the launcher's own folder look like a separate
  // one, or the filter would lose its limit.
  EXPECT_TRUE(found[4].copy_filter.only);

  // An array where an object of profiles is expected gives no records.
  write_text(launcher / "launcher_profiles.json", R"({"profiles":[]})");
  EXPECT_TRUE(read_vanilla_profiles(launcher).empty());
}

TEST(VanillaReader, APlainGameFolderNeedsWorldsAndNoProfiles) {
  Folders f;
  auto plain = read_minecraft_folder(f.make({{"saves/", ""}}));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->source, "Minecraft folder");
  // The "#folder" ending has the same form as a profile's path, so the folder itself can be told
  // from the profiles in it.
  EXPECT_TRUE(plain->path.ends_with("/case1#folder"));
  EXPECT_EQ(plain->name, "Your .minecraft worlds & packs");
  EXPECT_EQ(plain->game_version, FoundVersion::latest_release());
  EXPECT_EQ(plain->note, "Worlds, packs and settings used by Lunar, Badlion and Feather");
  EXPECT_EQ(plain->copy_filter.names.size(), 9u);
  // Even an empty launcher_profiles.json marks the folder as a launcher's, so it isn't taken as a
  // plain one.
  EXPECT_FALSE(read_minecraft_folder(f.make({{"saves/", ""}, {"launcher_profiles.json", "{}"}})));
  // Options alone aren't enough; there has to be a saves folder.
  EXPECT_FALSE(read_minecraft_folder(f.make({{"options.txt", ""}})));
}

TEST(FolderClassification, TheFirstMarkerThereDecides) {
  Folders f;
  const std::string mmc = pack(R"({"uid":"net.minecraft","version":"1.20.1"})");
  // A marker whose file is broken ends the search: a bad minecraftinstance.json or
  // launcher_profiles.json yields nothing, although saves is there. An instance.json is different:
  // if neither of its readers accepts it, config.json, profile.json and launcher_profiles.json
  // still get their turn.
  const struct {
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> sources;
  } cases[] = {
      {{{"mmc-pack.json", mmc}, {"launcher_profiles.json", R"({"profiles":{"a":{}}})"}},
       {"MultiMC / Prism"}},
      {{{"minecraftinstance.json", "{"}, {"saves/", ""}}, {}},
      {{{"instance.json", R"({"game_configuration":{}})"}}, {"GDLauncher"}},
      {{{"instance.json", R"({})"}, {"config.json", R"({"loader":{}})"}}, {"GDLauncher"}},
      {{{"instance.json", R"({})"}, {"profile.json", R"({})"}}, {"Modrinth App"}},
      {{{"instance.json", R"({})"}, {"launcher_profiles.json", R"({"profiles":{"a":{},"b":{}}})"}},
       {"Minecraft Launcher", "Minecraft Launcher"}},
      {{{"launcher_profiles.json", "broken"}, {"saves/", ""}}, {}},
      {{{"saves/", ""}}, {"Minecraft folder"}},
      {{{"options.txt", ""}}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> sources;
    for (const auto& found : read_external_folder(f.make(c.files))) sources.push_back(found.source);
    // One folder is made for each case, so the number shown on a failure is the position in the
    // table, counted from one.
    EXPECT_EQ(sources, c.sources) << f.made;
  }
}

TEST(FolderClassification, AProfileFolderOfTheModrinthAppIsPickedOutOfItsDatabase) {
  TempDir home;
  const testing::LauncherHome h = testing::lay_out_launcher_home(home.path());
  // No profile.json of its own: the database names it.
  fs::remove(h.modrinth / "profiles/plain-profile/profile.json");
  auto found = read_external_folder(h.modrinth / "profiles/plain-profile");
  // The database holds two profiles, but only the one whose folder was asked for may come back.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "Plain Profile");
  // Neither in the database nor with a profile.json: a plain game folder
  // when it has worlds.
  write_text(h.modrinth / "profiles/extra/saves/W/level.dat", "w");
  found = read_external_folder(h.modrinth / "profiles/extra");
  ASSERT_EQ(found.size(), 1u);
  // The database above knows nothing of this folder, and that must not keep its worlds from being
  // found.
  EXPECT_EQ(found[0].source, "Minecraft folder");
  // "Profiles" is not "profiles".
  write_text(home / "Other/Profiles/p/saves/W/level.dat", "w");
  // An app.db lies where the Modrinth App would have it, so the capital letter in "Profiles" is
  // what sets this layout apart.
  write_text(home / "Other/app.db", "not a database");
  found = read_external_folder(home / "Other/Profiles/p");
  // One plain record is expected; a record about the unreadable app.db would mean the folder was
  // taken for the app's.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].source, "Minecraft folder");
}

}  // namespace
}  // namespace quarn
