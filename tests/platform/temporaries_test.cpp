#include "platform/temporaries.hpp"

#include <gtest/gtest.h>

#include "support/file_stamps.hpp"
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
  const auto before = std::chrono::system_clock::now();
  testing::write_text(t / "records" / ".settings.json.12345678.tmp", "this run's");

  EXPECT_EQ(remove_stale_temporaries(t / "records", TemporaryKind::AtomicWrite, before), 2u);
  EXPECT_EQ(remove_stale_temporaries(t / "backups", TemporaryKind::Archive, before), 1u);
  for (const auto& p : planted) EXPECT_EQ(fs::exists(folder(p.kind) / p.name), !p.goes) << p.name;
  for (const char* stays :
       {".dir.0a1b2c3d.tmp", ".link.0a1b2c3d.tmp", ".settings.json.12345678.tmp"})
    EXPECT_TRUE(fs::exists(fs::symlink_status(t / "records" / stays))) << stays;
  EXPECT_EQ(remove_stale_temporaries(t / "missing", TemporaryKind::AtomicWrite, before), 0u);
}

}  // namespace
}  // namespace quarn
