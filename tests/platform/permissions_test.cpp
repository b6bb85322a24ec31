/*
 * Checks that setting permissions through a link replaces the target's mode, that adding keeps the
 * bits already there, and that a missing file is an error.
 */
#include "platform/permissions.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/error_text.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::error_text;
using testing::TempDir;
using testing::write_text;

// Gives the permission bits without the file type, following links; a failed stat gives 0, which
// neither expected mode equals.
std::uint32_t mode_of(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(Permissions, SetReplacesAddKeepsAndBothGoWhereALinkLeads) {
  TempDir t;
  write_text(t / "java", "x");
  fs::create_symlink(t / "java", t / "link");
  ASSERT_TRUE(set_permissions(t / "link", 0600));
  EXPECT_EQ(mode_of(t / "java"), 0600u);
  ASSERT_TRUE(add_permissions(t / "java", 0111));
  // 0600 with 0111 added is 0711.
  EXPECT_EQ(mode_of(t / "java"), 0711u);
  EXPECT_EQ(error_text(add_permissions(t / "missing", 0111)),
            "File error: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace quarn
