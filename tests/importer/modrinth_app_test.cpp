// The Modrinth App's reader: its database first (rows in the write-ahead
// log too, and nothing changed beside it), then its profile files.

#include "importer/modrinth_app.hpp"

#include <gtest/gtest.h>

#include "support/launcher_fixtures.hpp"
#include "support/reader_folders.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using namespace testing;

TEST(ModrinthAppReader, TakesTheDatabaseOverTheProfileFilesAndChangesNothing) {
  TempDir home;
  const LauncherHome h = lay_out_launcher_home(home.path());
  const auto before = tree_listing(h.modrinth);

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
  EXPECT_EQ(tree_listing(h.modrinth), before);

  // Without a profiles table the profile files speak.
  const auto files = read_modrinth_app_db(h.theseus);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, "Json Profile");
  EXPECT_EQ(files[0].loader, "quilt");
  EXPECT_EQ(files[0].loader_version, "0.22.0");
  EXPECT_EQ(files[0].game_version, FoundVersion::exact("1.20.2"));

  EXPECT_EQ(keep_found_by_path(found, (h.modrinth / "profiles/plain-profile").string()).size(), 1u);
  EXPECT_TRUE(keep_found_by_path(found, (h.modrinth / "profiles/Plain-Profile").string()).empty());
}

TEST(ModrinthAppReader, ReadsRowsThatLiveOnlyInTheWriteAheadLog) {
  TempDir data;
  make_sqlite_db(
      data / "app.db",
      {"CREATE TABLE profiles (path TEXT, name TEXT, game_version TEXT, mod_loader TEXT, "
       "mod_loader_version TEXT)",
       "INSERT INTO profiles VALUES ('/abs/gone', 'Gone', '', 'liteloader', '0.15.3')",
       "INSERT INTO profiles VALUES ('missing', 'Missing', '1.20.1', 'fabric', '0.15.3')",
       "INSERT INTO profiles VALUES ('blob', 'Blob', X'0102', NULL, NULL)"},
      true);
  ASSERT_TRUE(fs::exists(data / "app.db-wal"));
  const auto before = tree_listing(data.path());
  const auto found = read_modrinth_app_db(data.path());
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].path, "/abs/gone");
  EXPECT_EQ(found[0].problem, kUnknownVersion);
  EXPECT_EQ(found[1].loader_version, "0.15.3");
  EXPECT_EQ(found[1].problem, kMissingGameFolder);
  EXPECT_EQ(tree_listing(data.path()), before);
}

TEST(ModrinthAppReader, ProfileFilesNameTheirMetadataAsStored) {
  CaseFolders f;
  auto r = read_modrinth_profile(
      f.make({{"profile.json",
               R"({"metadata":{"name":"","game_version":"1.20.1","loader_version":"x"}})"}}));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->name, "");
  EXPECT_EQ(r->loader_version, std::nullopt);
  r = read_modrinth_profile(f.make({{"profile.json", "{}"}}));
  EXPECT_EQ(r->name, "case2");
  EXPECT_EQ(r->loader, "vanilla");
  EXPECT_EQ(r->problem, kUnknownVersion);
  EXPECT_FALSE(read_modrinth_profile(f.make({{"profile.json", "nope"}})));
}

}  // namespace
}  // namespace quarn
