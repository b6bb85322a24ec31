/*
 * Checks which archive entry names may be joined to a base directory, with the exact refusal text
 * for the others, and when one path counts as lying under another.
 */
#include "util/paths.hpp"

#include <gtest/gtest.h>

namespace quarn {
namespace {

namespace fs = std::filesystem;

TEST(SafeArchivePath, AcceptsRelativeNamesAndRefusesEscapes) {
  const fs::path base = "/base";
  struct Case {
    const char* name;
    const char* joined;  // nullptr: refused
    const char* error;
  } cases[] = {
      {"mods/a.jar", "/base/mods/a.jar", nullptr},
      {"./a.txt", "/base/./a.txt", nullptr},
      {"a\\b.txt", "/base/a/b.txt", nullptr},
      {"a/../b", nullptr, "Refusing unsafe path in archive: a/../b"},
      {"../b", nullptr, "Refusing unsafe path in archive: ../b"},
      {"/b", nullptr, "Refusing unsafe path in archive: /b"},
      {"\\b", nullptr, "Refusing unsafe path in archive: \\b"},
      {"C:b", nullptr, "Refusing unsafe path in archive: C:b"},
      {"x/C:b", nullptr, "Refusing unsafe path in archive: x/C:b"},
      {"C:\\b", nullptr, "Refusing absolute path in archive: C:\\b"},
      {"\\\\server\\share\\x", nullptr, "Refusing absolute path in archive: \\\\server\\share\\x"},
  };
  for (const auto& c : cases) {
    auto r = safe_archive_path(base, c.name);
    if (c.joined) {
      // Stops the test here on a refusal, because the next line dereferences r.
      ASSERT_TRUE(r) << c.name;
      EXPECT_EQ(r->string(), c.joined);
    } else {
      ASSERT_FALSE(r) << c.name;
      EXPECT_EQ(r.error().display(), c.error);
    }
  }
  // The explicit length 3 keeps the NUL in the view; without it the view would end at "a", a plain
  // relative name.
  EXPECT_FALSE(safe_archive_path(base, std::string_view("a\0b", 3)));
}

TEST(PathStartsWith, ComparesWholeComponents) {
  EXPECT_TRUE(path_starts_with("/games/mc", "/games"));
  EXPECT_TRUE(path_starts_with("/games", "/games"));
  // std::filesystem iterates "/games/" with an empty last component, which must not count as a
  // mismatch.
  EXPECT_TRUE(path_starts_with("/games", "/games/"));
  // A raw string prefix test would wrongly match here.
  EXPECT_FALSE(path_starts_with("/games2", "/games"));
  EXPECT_FALSE(path_starts_with("/gam", "/games"));
}

}  // namespace
}  // namespace quarn
