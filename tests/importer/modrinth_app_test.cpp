// The Modrinth App's reader: its database first (rows in the write-ahead
// log too, and nothing changed beside it), then its profile files.

#include "importer/modrinth_app.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "importer/reader_common.hpp"
#include "platform/system_memory.hpp"
#include "support/jsonb_bytes.hpp"
#include "support/launcher_fixtures.hpp"
#include "support/reader_folders.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// The texts are compared whole, so a change to the reader's wording has to be repeated here.
constexpr const char* kOutsideProfiles =
    "This profile's folder lies outside the Modrinth App's profiles folder, so Quarn won't read "
    "or copy it.";

// The tables of the current releases, as their migrations leave them.
const std::vector<std::string> kCurrentTables = {
    "CREATE TABLE instances (id TEXT PRIMARY KEY NOT NULL, path TEXT NOT NULL UNIQUE, "
    "applied_content_set_id TEXT, install_stage TEXT NOT NULL, name TEXT NOT NULL, icon_path TEXT, "
    "created INTEGER NOT NULL, modified INTEGER NOT NULL, last_played INTEGER NULL, "
    "submitted_time_played INTEGER NOT NULL DEFAULT 0, recent_time_played INTEGER NOT NULL "
    "DEFAULT 0)",
    "CREATE TABLE instance_content_sets (id TEXT PRIMARY KEY NOT NULL, instance_id TEXT NOT NULL "
    "REFERENCES instances(id), name TEXT NOT NULL, game_version TEXT NOT NULL, loader TEXT NOT "
    "NULL, loader_version TEXT NULL, created INTEGER NOT NULL)",
    "CREATE TABLE instance_launch_overrides (instance_id TEXT PRIMARY KEY NOT NULL REFERENCES "
    "instances(id), overrides JSONB NOT NULL)",
};

// The id, path and name are quoted by the format and so must hold no single quote. The set and
// last_played arguments are pasted in as raw SQL, which is why callers pass "'s2'" with its
// quotes, or NULL without. The values go in by position and must follow the eleven columns of the
// instances table.
std::string instance_row(const char* id, const char* path, const char* set, const char* name,
                         const char* last_played, int submitted, int recent) {
  return fmt::format(
      "INSERT INTO instances VALUES ('{}', '{}', {}, 'installed', '{}', NULL, 1700000000, "
      "1700000000, {}, {}, {})",
      id, path, set, name, last_played, submitted, recent);
}

TEST(ModrinthAppReader, TakesTheDatabaseOverTheProfileFilesAndChangesNothing) {
  TempDir home;
  const LauncherHome h = lay_out_launcher_home(home.path());
  // The listing is taken before the first read; taken later, a file the reader left behind would
  // stand in both listings and go unnoticed.
  const auto before = tree_listing(h.modrinth);

  const auto found = read_modrinth_app_db(h.modrinth);
  // The checks below index into the result, so a wrong count has to end the test here.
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

  // The path is matched with its case: "plain-profile" keeps one of the two records,
  // "Plain-Profile" keeps none.
  EXPECT_EQ(keep_found_by_path(found, (h.modrinth / "profiles/plain-profile").string()).size(), 1u);
  EXPECT_TRUE(keep_found_by_path(found, (h.modrinth / "profiles/Plain-Profile").string()).empty());
}

TEST(ModrinthAppReader, ReadsRowsThatLiveOnlyInTheWriteAheadLog) {
  TempDir data;
  // The last argument asks for a database whose rows are still in its write-ahead log.
  make_sqlite_db(
      data / "app.db",
      {"CREATE TABLE profiles (path TEXT, name TEXT, game_version TEXT, mod_loader TEXT, "
       "mod_loader_version TEXT)",
       "INSERT INTO profiles VALUES ('/abs/gone', 'Gone', '', 'liteloader', '0.15.3')",
       "INSERT INTO profiles VALUES ('missing', 'Missing', '1.20.1', 'fabric', '0.15.3')",
       "INSERT INTO profiles VALUES ('blob', 'Blob', X'0102', NULL, NULL)"},
      true);
  // Without this file the rows would be in app.db itself, and the test would pass without showing
  // that the log is read.
  ASSERT_TRUE(fs::exists(data / "app.db-wal"));
  const auto before = tree_listing(data.path());
  const auto found = read_modrinth_app_db(data.path());
  // Three rows give two records. The row whose game_version is a blob is dropped, and it doesn't
  // stop the others from being read.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].path, "/abs/gone");
  // This row also has an empty version and a loader that isn't supported, but the path outside the
  // profiles folder is the problem told.
  EXPECT_EQ(found[0].problem, kOutsideProfiles);
  EXPECT_EQ(found[1].loader_version, "0.15.3");
  // The relative path "missing" is looked for under the profiles folder, where nothing was
  // created. The row's other fields are still filled in.
  EXPECT_EQ(found[1].problem, kMissingGameFolder);
  EXPECT_EQ(tree_listing(data.path()), before);
}

// Today's database: no profiles table; each instance plays its applied
// content set, its launch overrides beside it as binary JSON (or JSON text
// from an older release).
TEST(ModrinthAppReader, ReadsTheInstancesOfCurrentReleases) {
  TempDir data;
  // This mixes the ways an override can be empty (null, an empty array, false, an object holding
  // only nulls) with real values, so that only the real ones should show in the record.
  const std::string overrides = jsonb_object({
      {"java_path", jsonb_null()},
      {"extra_launch_args", jsonb_array({jsonb_text("-XX:+UseZGC"), jsonb_text("-Dpath=a b")})},
      {"custom_env_vars", jsonb_array({})},
      {"memory", jsonb_object({{"maximum", jsonb_int("4096")}})},
      {"force_fullscreen", jsonb_bool(false)},
      {"game_resolution", jsonb_array({jsonb_int("1280"), jsonb_int("720")})},
      {"hooks", jsonb_object({{"pre_launch", jsonb_null()}, {"wrapper", jsonb_null()}})},
  });
  // A copy of the table statements comes first, because the rows appended to it need their tables
  // to exist when the statements run in order.
  std::vector<std::string> sql = kCurrentTables;
  for (const std::string& row : {
           instance_row("i1", "Fabulously Optimized", "'s2'", "Fabulously Optimized", "1717232400",
                        3000, 600),
           instance_row("i2", "plain", "'s3'", "Plain", "NULL", 0, 0),
           instance_row("i3", "no-set", "NULL", "No Set", "NULL", 0, 0),
           instance_row("i4", "/etc", "'s3'", "Absolute", "NULL", 0, 0),
           instance_row("i5", "../../elsewhere", "'s3'", "Climbs Out", "NULL", 0, 0),
           instance_row("i6", "/", "'s3'", "Root", "NULL", 0, 0),
       })
    sql.push_back(row);
  // Instance i1 owns two content sets and applies s2, so s1 is there to be passed over. The
  // overrides of i1 go in as a binary blob and those of i2 as JSON text, which covers both stored
  // forms.
  sql.insert(
      sql.end(),
      {
          "INSERT INTO instance_content_sets VALUES ('s1', 'i1', 'Before', '1.20.1', 'vanilla', "
          "NULL, "
          "1)",
          "INSERT INTO instance_content_sets VALUES ('s2', 'i1', 'Applied', '1.20.4', 'fabric', "
          "'0.15.7', 2)",
          "INSERT INTO instance_content_sets VALUES ('s3', 'i2', 'Default', '1.21', 'vanilla', "
          "NULL, "
          "3)",
          "INSERT INTO instance_launch_overrides VALUES ('i1', " + sql_blob(overrides) + ")",
          "INSERT INTO instance_launch_overrides VALUES ('i2', '{\"memory\":null,"
          "\"extra_launch_args\":null,\"force_fullscreen\":true,\"game_resolution\":null}')",
      });
  make_sqlite_db(data / "app.db", sql);
  // The folder of i1 has to exist, or its record would carry the missing game folder as its
  // problem instead of none.
  write_text(data / "profiles/Fabulously Optimized/mods/sodium.jar", "sodium");
  fs::create_directories(data / "profiles/plain");
  fs::create_directories(data / "profiles/no-set");

  const auto found = read_modrinth_app_db(data.path());
  // Each of the six rows gives a record, also those that can't be imported, so the player is told
  // why.
  ASSERT_EQ(found.size(), 6u);
  const FoundInstance& fo = found[0];
  EXPECT_EQ(fo.name, "Fabulously Optimized");
  EXPECT_EQ(fo.path, (data / "profiles/Fabulously Optimized").string());
  // The version comes from the applied set s2; taking the instance's first set would give 1.20.1.
  EXPECT_EQ(fo.game_version, FoundVersion::exact("1.20.4"));
  EXPECT_EQ(fo.loader, "fabric");
  EXPECT_EQ(fo.loader_version, "0.15.7");
  // The database holds seconds and the record milliseconds: 1717232400 becomes 1717232400000.
  EXPECT_EQ(fo.last_played, 1717232400000);
  // Play time is the submitted and the recent part together: 3000 + 600 = 3600.
  EXPECT_EQ(fo.play_time_secs, 3600u);
  // What is accepted depends on the memory of the machine running the test, so the expected value
  // is computed instead of written out.
  EXPECT_EQ(fo.memory_mb, accept_memory_mb(4096, total_memory_bytes()));
  // The array becomes one string, and only the argument with a space in it gets quotes, so that it
  // can be split again into the same two arguments.
  EXPECT_EQ(fo.jvm_args, "-XX:+UseZGC \"-Dpath=a b\"");
  // The size comes from game_resolution and the last member from force_fullscreen. The first
  // member is true here, where a resolution was stored, and false for the next instance, which has
  // none.
  EXPECT_EQ(fo.window, (WindowSettings{true, 1280, 720, false}));
  EXPECT_EQ(fo.problem, std::nullopt);

  EXPECT_EQ(found[1].name, "Plain");
  EXPECT_EQ(found[1].loader, "vanilla");
  // NULL in the database becomes no value, not a time of zero.
  EXPECT_EQ(found[1].last_played, std::nullopt);
  EXPECT_EQ(found[1].memory_mb, std::nullopt);
  // With a null resolution the size is the default 1280 by 720, and fullscreen is taken on its
  // own.
  EXPECT_EQ(found[1].window, (WindowSettings{false, 1280, 720, true}));
  // No content set is applied, so nothing gives a version, though the folder exists.
  EXPECT_EQ(found[2].problem, kUnknownVersion);
  // Paths that leave the profiles folder are neither scanned nor copied.
  for (std::size_t i : {3u, 4u, 5u}) {
    // These three rows are an absolute path, a path climbing out with "..", and the root. All
    // apply s3, which has a valid version, so the path alone is what stops them.
    EXPECT_EQ(found[i].problem, kOutsideProfiles) << found[i].name;
    EXPECT_EQ(found[i].game_dir, std::nullopt) << found[i].name;
  }
}

// A database of neither layout says so on the launcher's row, unless the
// profile files speak for the app.
TEST(ModrinthAppReader, ADatabaseOfNoKnownLayoutSaysSo) {
  const std::string unknown =
      "Quarn didn't read the Modrinth App's database: it holds neither the instances of current "
      "releases nor the profiles of older ones.";
  TempDir data;
  make_sqlite_db(data / "app.db", {"CREATE TABLE settings (key TEXT, value TEXT)"});
  auto found = read_modrinth_app_db(data.path());
  ASSERT_EQ(found.size(), 1u);
  // The one record stands for the database itself, so its path is app.db and not a profile folder.
  EXPECT_EQ(found[0].path, (data / "app.db").string());
  EXPECT_EQ(found[0].problem, unknown);

  // The same app.db is overwritten with plain text, which must give a different message from a
  // real database with unknown tables.
  write_text(data / "app.db", "not a database at all, but long enough to have a header.......");
  found = read_modrinth_app_db(data.path());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].problem,
            "Quarn didn't read the Modrinth App's database: it isn't a database.");

  // The broken app.db stays in place. One readable profile file is enough to replace the record
  // about the database, not merely to join it.
  write_text(data / "profiles/p/profile.json", R"({"metadata":{"name":"From file"}})");
  found = read_modrinth_app_db(data.path());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "From file");
}

TEST(ModrinthAppReader, ProfileFilesNameTheirMetadataAsStored) {
  CaseFolders f;
  auto r = read_modrinth_profile(
      f.make({{"profile.json",
               R"({"metadata":{"name":"","game_version":"1.20.1","loader_version":"x"}})"}}));
  ASSERT_TRUE(r);
  // A name stored as empty is kept. Only when the metadata gives no name, as in the next case, is
  // the folder's name used.
  EXPECT_EQ(r->name, "");
  // A loader version without a loader means nothing, so it is dropped.
  EXPECT_EQ(r->loader_version, std::nullopt);
  r = read_modrinth_profile(f.make({{"profile.json", "{}"}}));
  // This is the second folder made by f, hence "case2".
  EXPECT_EQ(r->name, "case2");
  EXPECT_EQ(r->loader, "vanilla");
  EXPECT_EQ(r->problem, kUnknownVersion);
  // Text that isn't JSON gives no record, while the empty object above still gives one with a
  // problem.
  EXPECT_FALSE(read_modrinth_profile(f.make({{"profile.json", "nope"}})));
}

}  // namespace
}  // namespace quarn
