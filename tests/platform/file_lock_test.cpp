/*
 * Exercises a lock file that one holder at a time can have, and the sweep that deletes folders by
 * the state and age of such a lock. The first test walks one file through missing, held, released
 * and taken again. The second builds a parent folder from a table, runs remove_abandoned_folders
 * over it once for either Unlocked setting, and compares what is left with the table.
 */
#include "platform/file_lock.hpp"

#include <gtest/gtest.h>

#include "support/file_stamps.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// HeldLock::take has three outcomes: an error, success with an empty optional when the lock is
// already held, and success with the lock. Here an error fails the test at once, while the held
// case comes back quietly as nullopt, so a caller can expect it.
std::optional<HeldLock> take(const fs::path& p, LockFile open = LockFile::Create) {
  auto lock = HeldLock::take(p, open);
  EXPECT_TRUE(lock) << p << ": " << lock.error().display();
  return lock ? std::move(*lock) : std::nullopt;
}

TEST(HeldLock, OneHolderAtATimeUntilItLetsGo) {
  TempDir t;
  const fs::path file = t / "a.lock";
  auto missing = HeldLock::take(file, LockFile::Existing);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "File error: No such file or directory (os error 2)");

  auto first = take(file);
  ASSERT_TRUE(first);
  EXPECT_FALSE(take(file, LockFile::Existing)) << "a second holder in the same process";
  // Destroying the holder releases the lock but leaves the file, which is why LockFile::Existing
  // still finds it.
  first.reset();
  auto second = take(file, LockFile::Existing);
  ASSERT_TRUE(second);

  // A link is never followed to a lock elsewhere.
  fs::create_symlink(file, t / "link.lock");
  EXPECT_FALSE(HeldLock::take(t / "link.lock", LockFile::Existing));
}

// The last two fields are the expected fate under Unlocked::Goes and Unlocked::Stays. They differ
// only for bare-old, which has no lock file.
struct Folder {
  const char* name;
  enum { Held, Free, NoLock } lock;
  bool old;  // last changed before the cut-off
  bool goes_if_unlocked_goes, goes_if_unlocked_stays;
};

TEST(HeldLock, OnlyFoldersNoHolderHoldsAndOlderThanTheCutOffGo) {
  const Folder folders[] = {
      {"held-old", Folder::Held, true, false, false},
      {"free-old", Folder::Free, true, true, true},
      {"free-young", Folder::Free, false, false, false},
      {"bare-old", Folder::NoLock, true, true, false},
      {"bare-young", Folder::NoLock, false, false, false},
  };
  for (Unlocked unlocked : {Unlocked::Goes, Unlocked::Stays}) {
    SCOPED_TRACE(unlocked == Unlocked::Goes ? "unlocked goes" : "unlocked stays");
    TempDir t;
    // Must outlive the sweep below: these locks are what keeps held-old in place.
    std::vector<HeldLock> held;
    for (const Folder& f : folders) {
      const fs::path dir = t / f.name;
      testing::write_text(dir / "segment-1.mp4", "x");
      if (f.lock != Folder::NoLock) {
        auto lock = take(dir / "owner.lock");
        ASSERT_TRUE(lock);
        // A Free folder's lock is dropped at the end of this block, leaving an unheld owner.lock
        // behind.
        if (f.lock == Folder::Held) held.push_back(std::move(*lock));
      }
      if (!f.old) continue;
      // Ageing comes after the files are made, since creating an entry renews the folder's own
      // time stamp.
      ASSERT_TRUE(testing::age_file(dir));
      if (f.lock != Folder::NoLock) {
        ASSERT_TRUE(testing::age_file(dir / "owner.lock"));
      }
    }
    // A link to a folder a killed holder left, and a folder of a name not
    // picked, stay.
    TempDir outside;
    testing::write_text(outside / "left/owner.lock", "");
    ASSERT_TRUE(testing::age_file(outside / "left/owner.lock"));
    fs::create_directory_symlink(outside / "left", t / "free-link");
    fs::create_directories(t / "other");
    ASSERT_TRUE(testing::age_file(t / "other"));

    auto pick = [](std::string_view name) { return name != "other"; };
    const auto before = std::chrono::system_clock::now() - std::chrono::seconds(30);
    // Goes removes free-old and bare-old, so 2; Stays removes free-old alone, so 1.
    const std::size_t expected = unlocked == Unlocked::Goes ? 2 : 1;
    EXPECT_EQ(remove_abandoned_folders(t.path(), pick, "owner.lock", unlocked, before), expected);
    for (const Folder& f : folders) {
      const bool goes =
          unlocked == Unlocked::Goes ? f.goes_if_unlocked_goes : f.goes_if_unlocked_stays;
      EXPECT_EQ(fs::exists(t / f.name), !goes) << f.name;
    }
    EXPECT_TRUE(fs::exists(outside / "left/owner.lock"));
    // symlink_status looks at the link itself, so this holds only if the link survived, whatever
    // became of its target.
    EXPECT_TRUE(fs::exists(fs::symlink_status(t / "free-link")));
    EXPECT_TRUE(fs::exists(t / "other"));
  }
}

}  // namespace
}  // namespace quarn
