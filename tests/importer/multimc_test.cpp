// The MultiMC family's reader (MultiMC, Prism, PolyMC) on small folders written
// the way those launchers keep them: the components and the settings an
// instance overrides, what it falls back on quietly, the problem it tells, and
// where the instances folder is.

#include "importer/multimc.hpp"

#include <gtest/gtest.h>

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
