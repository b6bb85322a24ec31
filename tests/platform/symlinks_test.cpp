/*
 * Checks that links are made with the exact text given, read back unchanged, and refused where a
 * name is already taken.
 */
#include "platform/symlinks.hpp"

#include <gtest/gtest.h>

#include "support/error_text.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::error_text;
using testing::TempDir;
using testing::write_text;

TEST(Symlinks, ALinkKeepsItsTextAndNeverReplacesAName) {
  TempDir t;
  fs::create_directories(t / "lib");
  write_text(t / "lib/real.so", "x");
  ASSERT_TRUE(make_symlink("lib/real.so", t / "alias.so"));
  EXPECT_EQ(read_link(t / "alias.so").value_or(""), fs::path("lib/real.so"));
  // The relative text is resolved from the link's own folder, so the link reaches `lib/real.so`
  // below it.
  EXPECT_EQ(testing::read_text(t / "alias.so"), "x");
  // A target that doesn't exist is no error.
  ASSERT_TRUE(make_symlink("nowhere", t / "dangling"));
  EXPECT_EQ(read_link(t / "dangling").value_or(""), fs::path("nowhere"));

  EXPECT_EQ(error_text(make_symlink("other", t / "alias.so")),
            "File error: File exists (os error 17)");
  EXPECT_EQ(read_link(t / "alias.so").value_or(""), fs::path("lib/real.so"));
  // Linux answers EINVAL, 22, when asked to read a link from a regular file.
  EXPECT_EQ(error_text(read_link(t / "lib/real.so")), "File error: Invalid argument (os error 22)");
}

}  // namespace
}  // namespace quarn
