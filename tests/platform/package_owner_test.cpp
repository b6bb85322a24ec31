/*
 * Checks that a program file is matched to its package through the `.list` files in a folder,
 * first against a planted tree and then against the machine's own lists. The planted tree reaches
 * one program by two paths, through a folder link, so a match has to go by the file and not by the
 * text of its path.
 */
#include "platform/package_owner.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// dpkg's lists, as the update reads them to tell a packaged copy.
TEST(OwningPackage, IsThePackageWhoseListNamesTheSameFile) {
  TempDir dir;
  const fs::path lists = dir / "info", usr_bin = dir / "usr" / "bin";
  fs::create_directories(lists);
  fs::create_directories(usr_bin);
  fs::create_directories(dir / "opt");
  fs::create_directory_symlink(usr_bin, dir / "bin");
  testing::write_text(usr_bin / "quarn", "program");
  testing::write_text(usr_bin / "other", "program");
  testing::write_text(dir / "opt" / "quarn", "another program of the same name");
  // Names the program through the `bin` link, while the first lookup asks by `usr/bin`. The
  // `:amd64` isn't part of the answer: `quarn:amd64.list` gives "quarn".
  testing::write_text(lists / "quarn:amd64.list",
                      "/.\n" + (dir / "bin" / "quarn").string() + "\n/usr/share/doc/quarn\n");
  testing::write_text(lists / "other.list", "/.\n" + (usr_bin / "other").string() + "\n");
  // Holds the path of opt/quarn but doesn't end in `.list`, so that program must still have no
  // owner.
  testing::write_text(lists / "stray.md5sums", (dir / "opt" / "quarn").string() + "\n");

  EXPECT_EQ(owning_package(usr_bin / "quarn", lists), "quarn");
  EXPECT_EQ(owning_package(dir / "bin" / "quarn", lists), "quarn");
  EXPECT_EQ(owning_package(usr_bin / "other", lists), "other");
  EXPECT_EQ(owning_package(dir / "opt" / "quarn", lists), std::nullopt);
  EXPECT_EQ(owning_package(dir / "missing", lists), std::nullopt);
  EXPECT_EQ(owning_package(usr_bin / "quarn", dir / "no-lists"), std::nullopt);
}

// This machine's own package manager knows its own program.
TEST(OwningPackage, ReadsTheSystemsLists) {
  if (!fs::exists("/usr/bin/dpkg")) GTEST_SKIP() << "no dpkg here";
  EXPECT_EQ(owning_package("/usr/bin/dpkg", package_lists_dir()), "dpkg");
  EXPECT_EQ(owning_package(testing::TempDir().path(), package_lists_dir()), std::nullopt);
}

}  // namespace
}  // namespace quarn
