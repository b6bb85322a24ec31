/*
 * Checks making folder chains and three removals of different reach: remove_tree takes a whole
 * tree, remove_entry one name, remove_empty_dir an empty folder and nothing else. Links are the
 * common thread: making folders may pass through them, while a removal must not touch what they
 * point to. The tests therefore keep a folder outside the removed one and list it afterwards.
 */
#include "platform/folders.hpp"

#include <gtest/gtest.h>

#include "platform/file_lock.hpp"
#include "support/error_text.hpp"
#include "support/file_stamps.hpp"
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
  // The path runs through the link, so the new folder appears under a/b.
  EXPECT_TRUE(make_dirs(t / "link/b/d"));
  EXPECT_TRUE(fs::is_directory(t / "a/b/d"));

  write_text(t / "file", "x");
  EXPECT_EQ(error_text(make_dirs(t / "file")), "File error: Not a directory (os error 20)");
  // A file in the way gives the same error whether it is the last part of the path or an earlier
  // one.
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

  // The tree is already gone, and a second removal still counts as success.
  EXPECT_TRUE(remove_tree(t / "tree"));
  // Here the link is the very path handed in, not an entry found inside a tree.
  fs::create_directory_symlink(t / "outside", t / "alone");
  ASSERT_TRUE(remove_tree(t / "alone"));
  EXPECT_EQ(names_in(t / "outside"), std::vector<std::string>{"keep.txt"});
}

// A link put in a folder's place while the folder is being removed (the
// whole folder judged abandoned, or one below it) sends no removal into what
// it names: each folder goes through the descriptor it was opened by, and a
// link is removed as a link.
TEST(RemoveTree, ALinkSwappedInDuringTheRemovalLeadsNowhere) {
  struct Case {
    const char* remover;  // "remove_tree" or "remove_abandoned_folders"
    const char* swapped;  // the folder a link takes the place of
  };
  for (const Case& c : std::initializer_list<Case>{{"remove_tree", "left"},
                                                   {"remove_tree", "left/sub"},
                                                   {"remove_abandoned_folders", "left"},
                                                   {"remove_abandoned_folders", "left/sub"}}) {
    SCOPED_TRACE(std::string(c.remover) + " of " + c.swapped);
    TempDir t;
    for (int i = 0; i < 100; ++i) write_text(t / "victim" / ("f-" + std::to_string(i)), "kept");
    write_text(t / "victim/deep/g", "kept");
    const fs::path left = t / "parent" / "left";
    write_text(left / "a.txt", "x");
    write_text(left / "sub/b.txt", "x");
    write_text(left / "sub/more/c.txt", "x");
    write_text(left / ".lock", "");
    // The cut-off passed below is the current time, so the lock file has to be older than that for
    // the folder to count as abandoned.
    ASSERT_TRUE(testing::age_file(left / ".lock"));
    bool swapped = false;
    // Runs just before a folder is entered and makes the swap once, at the folder the case names.
    // The real folder moves to aside and a link to victim takes its name, which is the moment a
    // removal working by path would go astray.
    const BeforeEnteringFolder hook = [&](const fs::path& folder) {
      if (swapped || folder != t / "parent" / c.swapped) return;
      swapped = true;
      fs::rename(folder, t / "aside");
      fs::create_directory_symlink(t / "victim", folder);
    };
    if (std::string_view(c.remover) == "remove_tree") {
      EXPECT_TRUE(remove_tree(left, hook));
    } else {
      remove_abandoned_folders(
          t / "parent", [](std::string_view) { return true; }, ".lock", Unlocked::Stays,
          std::chrono::system_clock::now(), {}, hook);
    }
    // Without this, a hook that never met its folder would let the checks below pass with nothing
    // tested.
    EXPECT_TRUE(swapped);
    // The 100 numbered files and the folder deep make 101 names.
    EXPECT_EQ(names_in(t / "victim").size(), 101u);
    EXPECT_EQ(names_in(t / "victim/deep"), std::vector<std::string>{"g"});
    // Holds even if the link still stands at left, since victim has no a.txt.
    EXPECT_FALSE(fs::exists(left / "a.txt"));
  }
}

// The result has two layers: an error when the removal failed, otherwise a bool telling whether
// something was there. A missing name is thus success with false.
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
  // full is still there, so removing link did not reach its target.
  EXPECT_EQ(names_in(t.path()), std::vector<std::string>{"full"});
  auto again = remove_entry(t / "file");
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
  EXPECT_EQ(error_text(remove_entry(t / "full")), "File error: Directory not empty (os error 39)");
}

// Unlike remove_entry and remove_tree, a missing name is an error here. A link to an empty folder
// fails as not a directory, and also-empty must survive it.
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
