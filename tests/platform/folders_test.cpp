#include "platform/folders.hpp"

#include <gtest/gtest.h>

#include "support/error_text.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::error_text;
using testing::names_in;
using testing::TempDir;
using testing::write_text;

TEST(MakeDirs, MakesTheChainAndTakesAFolderOrALinkToOneAsDone) {
  TempDir t;
  ASSERT_TRUE(make_dirs(t / "a/b/c"));
  EXPECT_TRUE(fs::is_directory(t / "a/b/c"));
  EXPECT_TRUE(make_dirs(t / "a/b"));
  fs::create_directory_symlink(t / "a", t / "link");
  EXPECT_TRUE(make_dirs(t / "link"));
  EXPECT_TRUE(make_dirs(t / "link/b/d"));
  EXPECT_TRUE(fs::is_directory(t / "a/b/d"));

  write_text(t / "file", "x");
  EXPECT_EQ(error_text(make_dirs(t / "file")), "File error: Not a directory (os error 20)");
  EXPECT_EQ(error_text(make_dirs(t / "file/below")), "File error: Not a directory (os error 20)");
}

TEST(RemoveTree, TakesLinksAsLinksAndNothingThereIsNoFailure) {
  TempDir t;
  write_text(t / "outside/keep.txt", "kept");
  write_text(t / "tree/a/b.txt", "x");
  fs::create_directory_symlink(t / "outside", t / "tree/a/to-outside");
  fs::create_symlink(t / "outside/keep.txt", t / "tree/file-link");
  ASSERT_TRUE(remove_tree(t / "tree"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(t / "tree")));
  EXPECT_EQ(names_in(t / "outside"), std::vector<std::string>{"keep.txt"});

  EXPECT_TRUE(remove_tree(t / "tree"));
  fs::create_directory_symlink(t / "outside", t / "alone");
  ASSERT_TRUE(remove_tree(t / "alone"));
  EXPECT_EQ(names_in(t / "outside"), std::vector<std::string>{"keep.txt"});
}

TEST(RemoveEntry, RemovesOneNameAndSaysWhenNothingWasThere) {
  TempDir t;
  write_text(t / "file", "x");
  fs::create_directories(t / "empty");
  write_text(t / "full/inside", "x");
  fs::create_symlink(t / "full", t / "link");
  for (const char* name : {"file", "empty", "link"}) {
    auto removed = remove_entry(t / name);
    ASSERT_TRUE(removed) << name;
    EXPECT_TRUE(*removed) << name;
  }
  EXPECT_EQ(names_in(t.path()), std::vector<std::string>{"full"});
  auto again = remove_entry(t / "file");
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
  EXPECT_EQ(error_text(remove_entry(t / "full")), "File error: Directory not empty (os error 39)");
}

TEST(RemoveEmptyDir, TakesOnlyAnEmptyFolderNeverAFileOrALink) {
  TempDir t;
  fs::create_directories(t / "empty");
  fs::create_directories(t / "also-empty");
  write_text(t / "full/inside", "x");
  write_text(t / "file", "");
  fs::create_directory_symlink(t / "also-empty", t / "link");
  struct Case {
    const char* name;
    const char* error;  // empty when removed
  };
  for (const Case& c : std::initializer_list<Case>{
           {"empty", ""},
           {"full", "File error: Directory not empty (os error 39)"},
           {"file", "File error: Not a directory (os error 20)"},
           {"link", "File error: Not a directory (os error 20)"},
           {"missing", "File error: No such file or directory (os error 2)"},
       })
    EXPECT_EQ(error_text(remove_empty_dir(t / c.name)), c.error) << c.name;
  EXPECT_EQ(names_in(t.path()), (std::vector<std::string>{"also-empty", "file", "full", "link"}));
}

}  // namespace
}  // namespace quarn
