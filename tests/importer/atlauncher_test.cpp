// The ATLauncher and GDLauncher readers, which read the same instance.json
// name: how they tell their files apart and which fields they take.

#include "importer/atlauncher.hpp"

#include <gtest/gtest.h>

#include "support/reader_folders.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using namespace testing;

TEST(AtLauncherAndGdLauncherReaders, TellTheirFilesApartAndReadTheirFields) {
  CaseFolders f;
  const fs::path both =
      f.make({{"instance.json", R"({"launcher":null,"game_configuration":{},"id":"1.20.1"})"}});
  auto atl = read_atlauncher_instance(both);
  ASSERT_TRUE(atl);
  EXPECT_EQ(atl->source, "ATLauncher");
  EXPECT_EQ(atl->name, "case1");
  EXPECT_EQ(atl->loader, "vanilla");
  EXPECT_EQ(atl->play_time_secs, 0u);

  const fs::path neither = f.make({{"instance.json", R"({"name":"x"})"}});
  EXPECT_FALSE(read_atlauncher_instance(neither));
  EXPECT_FALSE(read_gdlauncher_instance(neither));

  atl = read_atlauncher_instance(f.make(
      {{"instance.json", R"({"id":"1.20.1","minecraftVersion":"1.19","launcher":{"name":"Pack",)"
                         R"("loaderVersion":{"type":"NeoForge","version":""},"totalPlayTime":7200,)"
                         R"("maximumMemory":1024,"lastPlayed":"2024-01-02T03:04:05Z"}})"}}));
  EXPECT_EQ(atl->game_version, FoundVersion::exact("1.20.1"));
  EXPECT_EQ(atl->loader, "neoforge");
  EXPECT_EQ(atl->loader_version, "");
  EXPECT_EQ(atl->play_time_secs, 7200u);
  EXPECT_EQ(atl->memory_mb, 1024u);
  EXPECT_EQ(atl->last_played, 1704164645000);
  EXPECT_EQ(atl->copy_filter.names.size(), 6u);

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
  EXPECT_EQ(gd->loader, "forge");
  EXPECT_EQ(gd->loader_version, "49.0.1");
  EXPECT_EQ(gd->play_time_secs, 600u);
  EXPECT_EQ(gd->game_dir, fs::path(gd->path) / "instance");
  EXPECT_EQ(gd->problem, std::nullopt);

  gd = read_gdlauncher_instance(f.make(
      {{"instance.json",
        R"({"game_configuration":{"version":{"Standard":{"release":"1.20.4","modloaders":[]}}}})"}}));
  EXPECT_EQ(gd->loader, "vanilla");
  EXPECT_EQ(gd->problem, kMissingGameFolder);

  auto old = read_gdlauncher_config(
      f.make({{"config.json", R"({"name":"Named","loader":{"mcVersion":"1.16.5",)"
                              R"("loaderType":"forge","loaderVersion":"36.2.39"},)"
                              R"("timePlayed":300,"javaMemory":1024})"}}));
  ASSERT_TRUE(old);
  EXPECT_EQ(old->name, "case8");
  EXPECT_EQ(old->game_version, FoundVersion::exact("1.16.5"));
  EXPECT_EQ(old->loader, "forge");
  EXPECT_EQ(old->loader_version, "36.2.39");
  EXPECT_EQ(old->play_time_secs, 300u);
  EXPECT_EQ(old->memory_mb, 1024u);
  EXPECT_EQ(old->copy_filter, (CopyFilter{false, {"config.json"}}));
  EXPECT_FALSE(read_gdlauncher_config(f.make({{"config.json", R"({"mcVersion":"1.16.5"})"}})));
}

}  // namespace
}  // namespace quarn
