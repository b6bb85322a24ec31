// Another launcher's database is another program's file, made by anyone: a
// profiles view that never ends, one that counts for minutes, a value of
// hundreds of MiB, a million rows, a file of 65 MiB. Each read ends within
// its bounds and tells why on the launcher's own row of the scan.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>

#include "importer/modrinth_app.hpp"
#include "support/launcher_fixtures.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

constexpr const char* kColumns = "path, name, game_version, mod_loader, mod_loader_version";

// `depth` calls of upper and lower around a text of 900,000 copies of the
// row's path: each row costs tens of milliseconds (a text made of the row
// is made anew for each row, never once for all).
std::string slow_text(int depth) {
  std::string out = "printf('%.*c', 900000, path)";
  for (int i = 0; i < depth; ++i) out = (i % 2 == 0 ? "upper(" : "lower(") + out + ")";
  return out;
}

struct HostileDatabase {
  const char* name;
  std::vector<std::string> statements;
  std::string problem;
  // How many rows are listed before it: from `profiles` to `most`.
  std::size_t profiles = 0;
  std::size_t most = 0;
};

TEST(ModrinthAppDatabase, AHostileDatabaseEndsWithinItsBoundsAndSaysWhy) {
  const std::string not_read = "Quarn didn't read the Modrinth App's database: ";
  const std::string stopped = "Quarn stopped reading the Modrinth App's database: ";
  const HostileDatabase cases[] = {
      {"a recursive view",
       {fmt::format("CREATE VIEW profiles({}) AS WITH RECURSIVE r(p) AS (SELECT 'p' UNION ALL "
                    "SELECT p || 'p' FROM r) SELECT p, p, '1.20.1', NULL, NULL FROM r ORDER BY p",
                    kColumns)},
       not_read + "its profiles aren't a table."},
      {"a view counting to 10^8",
       {fmt::format("CREATE VIEW profiles({}) AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT "
                    "x + 1 FROM c WHERE x < 100000000) SELECT 'p', 'n', '1.20.1', NULL, NULL "
                    "FROM c WHERE x = 100000000",
                    kColumns)},
       not_read + "its profiles aren't a table."},
      // A generated column added to a filled table costs nothing until read.
      {"hex(zeroblob(4e8)) in a column",
       {"CREATE TABLE profiles (path TEXT, name TEXT, mod_loader TEXT, mod_loader_version TEXT)",
        "INSERT INTO profiles (path, name) VALUES ('p', 'n')",
        "ALTER TABLE profiles ADD COLUMN game_version TEXT GENERATED ALWAYS AS "
        "(hex(zeroblob(400000000))) VIRTUAL"},
       stopped + "it holds a value too large to be a profile's."},
      {"a column that takes seconds to read",
       {"CREATE TABLE profiles (path TEXT, name TEXT, mod_loader TEXT, mod_loader_version TEXT)",
        "INSERT INTO profiles (path, name) WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
        "FROM c WHERE x < 1000) SELECT 'p' || x, 'n' FROM c",
        "ALTER TABLE profiles ADD COLUMN game_version TEXT GENERATED ALWAYS AS (length(" +
            slow_text(24) + ")) VIRTUAL"},
       stopped + "it took longer than 2 seconds.",
       0,
       999},
      {"a table of 10^6 rows",
       {fmt::format("CREATE TABLE profiles AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT "
                    "x + 1 FROM c WHERE x < 1000000) SELECT 'p' || x AS path, 'n' AS name, "
                    "'1.20.1' AS game_version, NULL AS mod_loader, NULL AS mod_loader_version "
                    "FROM c")},
       "The Modrinth App's database lists more than 1,000 profiles; Quarn shows the first 1,000.",
       1000,
       1000},
  };
  for (const HostileDatabase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir data;
    testing::make_sqlite_db(data / "app.db", c.statements);
    const auto start = std::chrono::steady_clock::now();
    const auto found = read_modrinth_app_db(data.path());
    // The deadline is two seconds; this waits well past it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    ASSERT_GE(found.size(), c.profiles + 1);
    ASSERT_LE(found.size(), c.most + 1);
    const FoundInstance& row = found.back();
    EXPECT_EQ(row.source, "Modrinth App");
    EXPECT_EQ(row.path, (data / "app.db").string());
    EXPECT_EQ(row.problem, c.problem);
  }
}

// A file over 64 MiB is not copied, whatever it holds; the profile files
// still speak for the app.
TEST(ModrinthAppDatabase, AFileOver64MiBIsNotCopied) {
  TempDir data;
  testing::make_sqlite_db(data / "app.db", {fmt::format("CREATE TABLE profiles ({})", kColumns)});
  fs::resize_file(data / "app.db", (std::uint64_t{64} << 20) + 1);  // sparse: no disk taken
  fs::create_directories(data / "profiles/p");
  testing::write_text(data / "profiles/p/profile.json", R"({"metadata":{"name":"From file"}})");
  const auto found = read_modrinth_app_db(data.path());
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name, "From file");
  EXPECT_EQ(found[1].problem,
            "Quarn didn't read the Modrinth App's database: it is larger than 64 MiB.");
}

// The database is another program's file where anyone may put a link, a
// FIFO or a device: none is followed or waited on, and the row says why.
TEST(ModrinthAppDatabase, ADatabaseThatIsNoRegularFileIsRefusedAtOnce) {
  TempDir elsewhere;
  testing::make_sqlite_db(elsewhere / "real.db",
                          {fmt::format("CREATE TABLE profiles ({})", kColumns),
                           "INSERT INTO profiles VALUES ('p', 'Linked', '1.20.1', 'vanilla', '')"});
  const std::string refused =
      "Quarn didn't read the Modrinth App's database: it isn't a regular file.";
  const std::string wal_refused =
      "Quarn didn't read the Modrinth App's database: its write-ahead log isn't a regular file.";
  struct Case {
    const char* name;
    std::function<void(const fs::path& data)> plant;
    std::string problem;
  };
  const std::vector<Case> cases{
      {"a link",
       [&](const fs::path& d) { fs::create_symlink(elsewhere / "real.db", d / "app.db"); },
       refused},
      {"a FIFO", [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "app.db").c_str(), 0644), 0); },
       refused},
      {"a device", [](const fs::path& d) { fs::create_symlink("/dev/zero", d / "app.db"); },
       refused},
      {"a FIFO as its log",
       [&](const fs::path& d) {
         fs::copy_file(elsewhere / "real.db", d / "app.db");
         ASSERT_EQ(::mkfifo((d / "app.db-wal").c_str(), 0644), 0);
       },
       wal_refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir data;
    c.plant(data.path());
    const auto found = read_modrinth_app_db(data.path());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].problem, c.problem);
  }
}

}  // namespace
}  // namespace quarn
