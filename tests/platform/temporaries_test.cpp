#include "platform/temporaries.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "support/file_stamps.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

struct Planted {
  const char* name;
  TemporaryKind kind;  // the sweep that runs over its folder
  bool goes;
};

// Every file is aged into the past but the one written after `before`.
TEST(Temporaries, OnlyOurOwnOlderTemporariesInTheFolderItselfGo) {
  TempDir t;
  fs::create_directories(t / "records" / "sub");
  fs::create_directories(t / "backups");
  const Planted planted[] = {
      {".settings.json.0a1b2c3d.tmp", TemporaryKind::AtomicWrite, true},
      {"..quarn-write-test.ffffffff.tmp", TemporaryKind::AtomicWrite, true},
      {"settings.json.0a1b2c3d.tmp", TemporaryKind::AtomicWrite, false},
      {".settings.json.0A1B2C3D.tmp", TemporaryKind::AtomicWrite, false},
      {".settings.json.0a1b2c3.tmp", TemporaryKind::AtomicWrite, false},
      {".settings.json.0a1b2c3d.tmp.old", TemporaryKind::AtomicWrite, false},
      {"..0a1b2c3d.tmp", TemporaryKind::AtomicWrite, false},
      {"sub/.instance.json.0a1b2c3d.tmp", TemporaryKind::AtomicWrite, false},
      {"Pack_2024-01-01_00-00-00.zip.k3v9qa", TemporaryKind::Archive, true},
      {"Pack_2024-01-01_00-00-00.zip", TemporaryKind::Archive, false},
      {"Pack.zip.k3v9q", TemporaryKind::Archive, false},
      {"Pack.zip.k3v9q-", TemporaryKind::Archive, false},
      {".zip.k3v9qa", TemporaryKind::Archive, false},
  };
  auto folder = [&](TemporaryKind kind) {
    return kind == TemporaryKind::AtomicWrite ? t / "records" : t / "backups";
  };
  for (const auto& p : planted) {
    testing::write_text(folder(p.kind) / p.name, "x");
    ASSERT_TRUE(testing::age_file(folder(p.kind) / p.name));
  }
  // Not regular files: a folder and a link with our names.
  fs::create_directory(t / "records" / ".dir.0a1b2c3d.tmp");
  fs::create_symlink(t / "records" / "settings.json.0a1b2c3d.tmp",
                     t / "records" / ".link.0a1b2c3d.tmp");
  const auto before = file_clock_now();
  testing::write_text(t / "records" / ".settings.json.12345678.tmp", "this run's");

  EXPECT_EQ(remove_stale_temporaries(t / "records", TemporaryKind::AtomicWrite, before), 2u);
  EXPECT_EQ(remove_stale_temporaries(t / "backups", TemporaryKind::Archive, before), 1u);
  for (const auto& p : planted) EXPECT_EQ(fs::exists(folder(p.kind) / p.name), !p.goes) << p.name;
  for (const char* stays :
       {".dir.0a1b2c3d.tmp", ".link.0a1b2c3d.tmp", ".settings.json.12345678.tmp"})
    EXPECT_TRUE(fs::exists(fs::symlink_status(t / "records" / stays))) << stays;
  EXPECT_EQ(remove_stale_temporaries(t / "missing", TemporaryKind::AtomicWrite, before), 0u);
}

// A file's time comes from the kernel's coarse clock, which lags a precise
// reading by up to a tick: a start read from the precise clock would find a
// temporary written just after it older, and a sweep beside the first
// commands would take it from under its writer.
TEST(Temporaries, ATemporaryWrittenJustAfterTheStartIsNeverTakenAsOlder) {
  TempDir t;
  const fs::path written = t / ".settings.json.0a1b2c3d.tmp";
  for (int round = 0; round < 200; ++round) {
    const auto started = file_clock_now();
    testing::write_text(written, "a save under way");
    ASSERT_EQ(remove_stale_temporaries(t.path(), TemporaryKind::AtomicWrite, started), 0u)
        << "round " << round;
  }
}

// A temporary a writer of this process is filling is never taken, whatever
// its time: only once the writer is done with the name can a sweep take it.
TEST(Temporaries, ATemporaryOfThisProcessIsNeverTaken) {
  TempDir t;
  std::optional<LiveTemporary> live(std::in_place, t / "settings.json");
  EXPECT_TRUE(is_temporary_name(live->path().filename().string(), TemporaryKind::AtomicWrite));
  EXPECT_EQ(live->path().parent_path(), t.path());
  testing::write_text(live->path(), "being written");
  ASSERT_TRUE(testing::age_file(live->path()));
  const fs::path file = live->path();
  const auto before = file_clock_now();
  EXPECT_EQ(remove_stale_temporaries(t.path(), TemporaryKind::AtomicWrite, before), 0u);
  EXPECT_EQ(remove_stale_temporaries_below(t.path(), TemporaryKind::AtomicWrite, before,
                                           TemporaryPlaces::everywhere()),
            0u);
  live.reset();
  EXPECT_EQ(remove_stale_temporaries(t.path(), TemporaryKind::AtomicWrite, before), 1u);
  EXPECT_FALSE(fs::exists(file));
}

// In a tree only the program writes in, the sweep goes all the way down,
// but never through a link.
TEST(Temporaries, TheDeepSweepGoesThroughEveryRealFolderButNoLink) {
  TempDir t;
  TempDir outside;
  const fs::path top = t / "instance";
  const char* planted[] = {
      ".instance.json.0a1b2c3d.tmp",
      "minecraft/config/.c125.txt.89abcdef.tmp",
      "minecraft/config/sub/deep/.nested.toml.00000000.tmp",
  };
  for (const char* name : planted) {
    testing::write_text(top / name, "x");
    ASSERT_TRUE(testing::age_file(top / name));
  }
  testing::write_text(top / "minecraft/config/c125.txt", "the file itself");
  testing::write_text(outside / ".options.txt.0a1b2c3d.tmp", "another folder's");
  ASSERT_TRUE(testing::age_file(outside / ".options.txt.0a1b2c3d.tmp"));
  fs::create_directory_symlink(outside.path(), top / "minecraft" / "linked");
  const auto before = file_clock_now();
  testing::write_text(top / "minecraft/.options.txt.fedcba98.tmp", "this run's");
  const TemporaryPlaces everywhere = TemporaryPlaces::everywhere();

  EXPECT_EQ(remove_stale_temporaries_below(top, TemporaryKind::AtomicWrite, before, everywhere),
            3u);
  for (const char* name : planted) EXPECT_FALSE(fs::exists(top / name)) << name;
  EXPECT_TRUE(fs::exists(top / "minecraft/config/c125.txt"));
  EXPECT_TRUE(fs::exists(top / "minecraft/.options.txt.fedcba98.tmp"));
  EXPECT_TRUE(fs::exists(outside / ".options.txt.0a1b2c3d.tmp"));
  // The folder itself may not be a link either.
  EXPECT_EQ(remove_stale_temporaries_below(top / "minecraft" / "linked", TemporaryKind::AtomicWrite,
                                           before, everywhere),
            0u);
  EXPECT_TRUE(fs::exists(outside / ".options.txt.0a1b2c3d.tmp"));
}

// A scan killed while it read its private copy of another launcher's
// database leaves the folder; the next start removes it, but never one a
// live scan (of another copy of the program) still holds.
TEST(Temporaries, PrivateFoldersGoOnceNoOwnerHoldsThem) {
  TempDir t;
  testing::ScopedEnv tmp("TMPDIR", t.path().c_str());
  auto live = PrivateTempDir::make("quarn-test-db");
  ASSERT_TRUE(live) << live.error().display();
  EXPECT_EQ(live->path().parent_path(), t.path());
  testing::write_text(live->path() / "app.db", "copy");
  fs::path killed;
  {
    auto made = PrivateTempDir::make("quarn-test-db");
    ASSERT_TRUE(made);
    killed = made->path();
    // What a kill leaves: the folder without its owner. Moved aside and
    // back so the object's own removal doesn't get it.
    fs::rename(killed, t / "aside");
  }
  fs::rename(t / "aside", killed);
  testing::write_text(killed / "app.db", "copy");
  // A folder of an older build, from before the lock.
  fs::create_directory(t / "quarn-test-db-Ab12Cd");
  // Other names stay whatever their age.
  fs::create_directory(t / "quarn-test-db-toolong1");
  fs::create_directory(t / "quarn-test-dbx-Ab12Cd");
  for (const fs::path& p :
       {live->path(), killed, killed / ".in-use.lock", t / "quarn-test-db-Ab12Cd",
        t / "quarn-test-db-toolong1", t / "quarn-test-dbx-Ab12Cd"})
    ASSERT_TRUE(testing::age_file(p));
  const auto before = file_clock_now();
  auto young = PrivateTempDir::make("quarn-test-db");  // held, and younger
  ASSERT_TRUE(young);

  EXPECT_EQ(remove_abandoned_private_temp_dirs("quarn-test-db", before), 2u);
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_FALSE(fs::exists(t / "quarn-test-db-Ab12Cd"));
  EXPECT_TRUE(fs::exists(live->path() / "app.db"));
  EXPECT_TRUE(fs::exists(young->path()));
  EXPECT_TRUE(fs::exists(t / "quarn-test-db-toolong1"));
  EXPECT_TRUE(fs::exists(t / "quarn-test-dbx-Ab12Cd"));
}

// A start of another copy of the program may sweep while a scan is setting
// its folder up: the folder is older than that start, and its lock not yet
// taken. It stays the scan's.
TEST(Temporaries, APrivateFolderBeingMadeIsNoSweepsToTake) {
  TempDir t;
  testing::ScopedEnv tmp("TMPDIR", t.path().c_str());
  const auto later_start = [] { return file_clock_now() + std::chrono::seconds(1); };
  std::size_t swept = 0;
  auto made = PrivateTempDir::make("quarn-test-db", [&] {
    swept = remove_abandoned_private_temp_dirs("quarn-test-db", later_start());
  });
  ASSERT_TRUE(made) << made.error().display();
  EXPECT_EQ(swept, 0u);
  EXPECT_EQ(made->path().parent_path(), t.path());
  EXPECT_EQ(made->path().filename().string().size(), std::string("quarn-test-db-Ab12Cd").size());
  EXPECT_TRUE(fs::exists(made->path() / ".in-use.lock"));
  EXPECT_EQ(remove_abandoned_private_temp_dirs("quarn-test-db", later_start()), 0u);
  EXPECT_TRUE(fs::exists(made->path()));
}

}  // namespace
}  // namespace quarn
