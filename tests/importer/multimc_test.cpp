// The MultiMC family's reader (MultiMC, Prism, PolyMC) on small folders written
// the way those launchers keep them: the components and the settings an
// instance overrides, what it falls back on quietly, the problem it tells, and
// where the instances folder is.

#include "importer/multimc.hpp"

#include <gtest/gtest.h>

#include "importer/scan.hpp"
#include "support/reader_folders.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using namespace testing;

TEST(MultiMcReader, ReadsTheComponentsAndTheOverriddenSettings) {
  CaseFolders f;
  auto read = [&](const std::vector<std::pair<std::string, std::string>>& files) {
    return read_multimc_instance(f.make(files), "Prism Launcher");
  };
  auto r = read(
      {{"instance.cfg",
        "InstanceType=OneSix\nname=\"  Pack  \"\ntotalTimePlayed=+3600\n"
        "lastLaunchTime=1700000000000\nOverrideMemory=true\nMaxMemAlloc=1024\n"
        "OverrideJavaArgs=true\nJvmArgs=\nOverrideWindow=true\n"
        "MinecraftWinHeight=abc\nLaunchMaximized=true\n"},
       {"mmc-pack.json", mmc_pack(R"({"uid":"net.minecraft","version":"1.20.1"},)"
                                  R"({"uid":"net.fabricmc.fabric-loader","version":"0.15.3"},)"
                                  R"({"uid":"org.quiltmc.quilt-loader","cachedVersion":"0.19.0"},)"
                                  R"({"uid":"org.lwjgl3","version":"3.3.1"})")},
       {".minecraft/", ""},
       {"minecraft/", ""}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->source, "Prism Launcher");
  EXPECT_EQ(r->name, "  Pack  ");
  EXPECT_EQ(r->game_version, FoundVersion::exact("1.20.1"));
  EXPECT_EQ(r->loader, "quilt");
  EXPECT_EQ(r->loader_version, "0.19.0");
  EXPECT_EQ(r->game_dir, fs::path(r->path) / ".minecraft");
  EXPECT_EQ(r->play_time_secs, 3600u);
  EXPECT_EQ(r->last_played, 1700000000000);
  EXPECT_EQ(r->memory_mb, 1024u);
  EXPECT_EQ(r->jvm_args, "");
  ASSERT_TRUE(r->window);
  EXPECT_EQ(*r->window, (WindowSettings{true, 854, 480, true}));
  EXPECT_EQ(r->copy_filter, CopyFilter{});
  EXPECT_EQ(r->problem, std::nullopt);
}

TEST(MultiMcReader, FallsBackQuietlyAndTellsWhatCantBeImported) {
  CaseFolders f;
  const std::string v1201 = mmc_pack(R"({"uid":"net.minecraft","version":"1.20.1"})");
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
  EXPECT_EQ(r->name, "case1");
  EXPECT_EQ(r->game_dir, fs::path(r->path) / "minecraft");
  EXPECT_EQ(r->play_time_secs, 0u);
  EXPECT_EQ(r->last_played, std::nullopt);
  EXPECT_EQ(r->memory_mb, std::nullopt);
  EXPECT_EQ(r->jvm_args, std::nullopt);
  EXPECT_EQ(r->window, std::nullopt);

  r = read({{"instance.cfg", "OverrideMemory=true\nMaxMemAlloc=256\nInstanceType=Legacy\n"},
            {"mmc-pack.json", v1201},
            {".minecraft/", ""}});
  EXPECT_EQ(r->memory_mb, std::nullopt);
  EXPECT_EQ(r->problem, "This instance type isn't supported.");

  // A component without uid spoils the whole file; so does a byte order mark.
  r = read(
      {{"mmc-pack.json", mmc_pack(R"({"uid":"net.minecraft","version":"1.20.1"},{"version":"x"})")},
       {".minecraft/", ""}});
  EXPECT_EQ(r->name, "case3");
  EXPECT_EQ(r->problem, kUnknownVersion);
  r = read({{"mmc-pack.json", "\xEF\xBB\xBF" + v1201}, {".minecraft/", ""}});
  EXPECT_EQ(r->problem, kUnknownVersion);
  r = read({{"mmc-pack.json", R"({"components":[],"components":[]})"}, {".minecraft/", ""}});
  EXPECT_EQ(r->problem, kUnknownVersion);

  // A version given as empty stays an exact empty id; none at all is unknown.
  r = read({{"mmc-pack.json", mmc_pack(R"({"uid":"net.minecraft","version":""})")},
            {".minecraft/", ""}});
  EXPECT_EQ(r->game_version, FoundVersion::exact(""));
  r = read({{"mmc-pack.json", mmc_pack(R"({"uid":"net.minecraft"})")}, {".minecraft/", ""}});
  EXPECT_EQ(r->game_version, FoundVersion::unknown());

  r = read({{"instance.cfg", "name=No Game\n"}, {"mmc-pack.json", v1201}});
  EXPECT_EQ(r->problem, kMissingGameFolder);

  EXPECT_FALSE(read({{"instance.cfg", "no keys here\n"}, {".minecraft/", ""}}));
}

// Prism 9 plays in "minecraft" and keeps a ".minecraft" it played in before
// an upgrade; MultiMC and PolyMC play in ".minecraft". Which launcher keeps
// an instance shows in its configuration beside the instances folder, else
// in an instance.cfg written by QSettings (Prism's, under [General]).
TEST(MultiMcReader, EachLauncherPlaysInItsOwnGameFolder) {
  const std::string pack = mmc_pack(R"({"uid":"net.minecraft","version":"1.20.1"})");
  const std::string prism_cfg = "[General]\nConfigVersion=1.2\nInstanceType=OneSix\nname=P\n";
  const std::string own_cfg = "InstanceType=OneSix\nname=M\n";
  const struct {
    const char* launcher_cfg;  // beside the instances folder, or none
    std::string instance_cfg;
    std::vector<const char*> folders;
    const char* expected;
  } cases[] = {
      {"prismlauncher.cfg", own_cfg, {"minecraft", ".minecraft"}, "minecraft"},
      {"prismlauncher.cfg", own_cfg, {".minecraft"}, ".minecraft"},
      {nullptr, prism_cfg, {"minecraft", ".minecraft"}, "minecraft"},
      {"polymc.cfg", prism_cfg, {"minecraft", ".minecraft"}, ".minecraft"},
      {"multimc.cfg", own_cfg, {"minecraft", ".minecraft"}, ".minecraft"},
      {nullptr, own_cfg, {"minecraft", ".minecraft"}, ".minecraft"},
      {nullptr, own_cfg, {"minecraft"}, "minecraft"},
  };
  TempDir dir;
  int n = 0;
  for (const auto& c : cases) {
    const fs::path launcher = dir / ("launcher" + std::to_string(++n));
    const fs::path instance = launcher / "instances/Pack";
    if (c.launcher_cfg) write_text(launcher / c.launcher_cfg, "[General]\n");
    write_text(instance / "instance.cfg", c.instance_cfg);
    write_text(instance / "mmc-pack.json", pack);
    for (const char* sub : c.folders) fs::create_directories(instance / sub);
    SCOPED_TRACE(n);
    for (const char* label : {"Prism Launcher", "MultiMC / Prism"}) {
      auto r = read_multimc_instance(instance, label);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->game_dir, instance / c.expected) << label;
    }
  }
}

// mmc-pack.json as Prism writes it: a component the player switched off
// stays listed with "disabled": true, and the launcher starts without it.
TEST(MultiMcReader, ComponentsSwitchedOffAreLeftOutAndLiteLoaderIsNamed) {
  CaseFolders f;
  auto pack = [](const std::string& fabric_extra, const std::string& more = "") {
    return R"({
    "components": [
        {
            "cachedName": "Minecraft",
            "cachedVersion": "1.20.4",
            "important": true,
            "uid": "net.minecraft",
            "version": "1.20.4"
        },
        {
            "cachedName": "Fabric Loader",
            "cachedRequires": [{"uid": "net.fabricmc.intermediary"}],
            "cachedVersion": "0.15.7",)" +
           fabric_extra + R"(
            "uid": "net.fabricmc.fabric-loader",
            "version": "0.15.7"
        })" +
           more + R"(
    ],
    "formatVersion": 1
}
)";
  };
  auto read = [&](const std::string& text) {
    return read_multimc_instance(f.make({{"mmc-pack.json", text}, {"minecraft/", ""}}),
                                 "Prism Launcher");
  };
  auto r = read(pack(R"(
            "disabled": true,)"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->loader, "vanilla");
  EXPECT_EQ(r->loader_version, std::nullopt);
  EXPECT_EQ(r->game_version, FoundVersion::exact("1.20.4"));
  EXPECT_EQ(r->problem, std::nullopt);

  r = read(pack(R"(
            "disabled": false,)"));
  EXPECT_EQ(r->loader, "fabric");

  const std::string liteloader = R"(,
        {
            "cachedName": "LiteLoader",
            "cachedVersion": "1.12.2-SNAPSHOT",
            "uid": "com.mumfrey.liteloader",
            "version": "1.12.2-SNAPSHOT")";
  r = read(pack("", liteloader + "\n        }"));
  EXPECT_EQ(r->loader, "liteloader");
  EXPECT_EQ(r->problem, "liteloader instances aren't supported yet.");
  r = read(pack("", liteloader + R"(,
            "disabled": true
        })"));
  EXPECT_EQ(r->loader, "fabric");
  EXPECT_EQ(r->problem, std::nullopt);
}

// Another launcher's name is held to what a name the player types may be:
// a 5 MiB name= once made a 5 MiB record and 50 MiB of listings.
TEST(MultiMcReader, AHugeNameIsCutToAnInstanceName) {
  CaseFolders f;
  const std::string huge = "\xc3\xa9" + std::string(5 << 20, 'n');
  auto r = read_multimc_instance(
      f.make({{"instance.cfg", "[General]\nname=" + huge + "\n"},
              {"mmc-pack.json", mmc_pack(R"({"uid":"net.minecraft","version":"1.20.1"})")},
              {"minecraft/", ""}}),
      "Prism Launcher");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->name, huge.substr(0, kMaxInstanceNameChars + 1));  // é is two bytes
  EXPECT_EQ(external_row(*r, {}).name, r->name);
}

TEST(MultiMcReader, TheInstancesFolderComesFromTheLaunchersConfiguration) {
  CaseFolders f;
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
    EXPECT_EQ(multimc_instances_dir(launcher), launcher / c.expected) << c.expected;
  }
}

}  // namespace
}  // namespace quarn
