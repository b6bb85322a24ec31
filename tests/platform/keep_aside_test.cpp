/*
 * Checks that a damaged file is copied beside itself under a new name while the original stays,
 * and that an empty path reports a missing file.
 */
#include "platform/keep_aside.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace quarn {
namespace {

using testing::read_text;
using testing::TempDir;
using testing::write_text;

TEST(KeepAside, CopiesTheFileBesideItAndLeavesItInPlace) {
  TempDir t;
  write_text(t / "accounts.json", "{broken");
  auto first = keep_aside(t / "accounts.json");
  auto second = keep_aside(t / "accounts.json");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  // Two calls in quick succession need different names, or the second would overwrite the first
  // copy.
  EXPECT_NE(first, second);
  EXPECT_EQ(first.parent_path(), t.path());
  EXPECT_EQ(first.filename().string().rfind("accounts.json.corrupt-", 0), 0u);
  EXPECT_EQ(read_text(first), "{broken");
  EXPECT_EQ(read_text(second), "{broken");
  EXPECT_EQ(read_text(t / "accounts.json"), "{broken");
}

TEST(KeepAside, MissingFileGivesNoCopy) {
  TempDir t;
  EXPECT_TRUE(keep_aside(t / "none.json").empty());
}

}  // namespace
}  // namespace quarn
