/*
 * Checks the questions asked about a path: whether it exists, what kind it is, how big it is,
 * where it really leads and whether it lies inside given roots. `plant_every_kind` lays out the
 * same set of files, folders and links for the first two tests, which compare each answer with a
 * table. The last test plants its own linked folder, as its answers depend on how a path resolves.
 */
#include "platform/path_queries.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/place_file.hpp"
#include "platform/real_paths.hpp"
#include "support/error_text.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::error_text;
using testing::TempDir;
using testing::write_text;

// Each kind of thing a path can name: "file" (5 bytes), "folder", "fifo",
// "to-file", "to-folder", "dangling"; "plain/below" lies below a file.
void plant_every_kind(const TempDir& t) {
  // Returns void because ASSERT_EQ needs that; a failure there leaves this helper but not the test
  // that called it.
  write_text(t / "file", "12345");
  fs::create_directories(t / "folder");
  ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0644), 0);
  fs::create_symlink(t / "file", t / "to-file");
  fs::create_directory_symlink(t / "folder", t / "to-folder");
  fs::create_symlink(t / "nowhere", t / "dangling");
  write_text(t / "plain", "x");
}

// What every query says of each kind, a link followed and not.
TEST(PathQueries, AnswerForEveryKindWithAndWithoutFollowingALink) {
  TempDir t;
  plant_every_kind(t);
  struct Case {
    const char* name;
    bool exists, folder, regular;              // a link followed
    bool own_exists, own_folder, own_regular;  // the name itself
  };
  for (const Case& c : std::initializer_list<Case>{
           {"file", true, false, true, true, false, true},
           {"folder", true, true, false, true, true, false},
           {"fifo", true, false, false, true, false, false},
           {"to-file", true, false, true, true, false, false},
           {"to-folder", true, true, false, true, false, false},
           {"dangling", false, false, false, true, false, false},
           {"missing", false, false, false, false, false, false},
           {"plain/below", false, false, false, false, false, false},
       }) {
    const fs::path p = t / c.name;
    EXPECT_EQ(exists_at(p), c.exists) << c.name;
    EXPECT_EQ(is_folder_at(p), c.folder) << c.name;
    EXPECT_EQ(is_regular_at(p), c.regular) << c.name;
    // Unfollowed, a link is there but is neither a folder nor a regular file: `to-folder` goes
    // from true, true, false to true, false, false. `dangling` exists only in this form.
    EXPECT_EQ(exists_at(p, Links::NoFollow), c.own_exists) << c.name;
    EXPECT_EQ(is_folder_at(p, Links::NoFollow), c.own_folder) << c.name;
    EXPECT_EQ(is_regular_at(p, Links::NoFollow), c.own_regular) << c.name;
    // The answer comes wrapped, so failure and absence can differ. `dangling`, `missing` and
    // `plain/below` must each be a successful false, not an error.
    auto followed = anything_at(p, Links::Follow);
    ASSERT_TRUE(followed) << c.name;
    EXPECT_EQ(*followed, c.exists) << c.name;
  }
}

TEST(FileSizeOf, MeasuresARegularFileAndRefusesTheRest) {
  TempDir t;
  plant_every_kind(t);
  // An error becomes 0 here, which can't pass for the 5 bytes planted.
  EXPECT_EQ(file_size_of(t / "file").value_or(0), 5u);
  EXPECT_EQ(file_size_of(t / "to-file").value_or(0), 5u);
  struct Case {
    const char* name;
    const char* error;
  };
  // Each refusal keeps its own Linux error number. A dangling link gives the same one as a missing
  // name, because the size asked for is that of the link's target.
  for (const Case& c : std::initializer_list<Case>{
           {"folder", "File error: Is a directory (os error 21)"},
           {"fifo", "File error: Operation not supported (os error 95)"},
           {"dangling", "File error: No such file or directory (os error 2)"},
           {"missing", "File error: No such file or directory (os error 2)"},
       })
    EXPECT_EQ(error_text(file_size_of(t / c.name)), c.error) << c.name;
}

TEST(CanonicalPath, ResolvesLinksAndDotsAndNeedsEveryPartThere) {
  TempDir t;
  fs::create_directories(t / "real/inner");
  fs::create_directory_symlink(t / "real", t / "link");
  // The temporary folder may itself lie behind a link, so the expected path is made canonical too.
  const fs::path real = fs::canonical(t / "real");
  // `link/inner` leads to `real/inner`, and `..` from there is `real`.
  EXPECT_EQ(canonical_path(t / "link/inner/..").value_or(""), real);
  EXPECT_EQ(error_text(canonical_path(t / "link/missing")),
            "File error: No such file or directory (os error 2)");

  // Inside a root only by what the path resolves to, and never through a
  // relative root.
  EXPECT_TRUE(path_within_roots(t / "link/inner", {real}));
  // The root is resolved as well: `link` as a root covers `real/inner`.
  EXPECT_TRUE(path_within_roots(real / "inner", {t / "link"}));
  EXPECT_FALSE(path_within_roots(t / "link/missing", {real}));
  // Containment runs one way, so the parent of a root is outside it.
  EXPECT_FALSE(path_within_roots(t / "real", {real / "inner"}));
  EXPECT_FALSE(path_within_roots(fs::path("."), {fs::path(".")}));
}

}  // namespace
}  // namespace quarn
