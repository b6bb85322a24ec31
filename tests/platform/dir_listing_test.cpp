/*
 * Runs list_dir and list_dir_whole through the same checks, so the two must agree on entries, on
 * links and on errors. The first test lists a folder directly and through a link, and compares the
 * names and kinds found. The second passes things that are not folders and expects an error
 * straight away.
 */
#include "platform/dir_listing.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "support/error_text.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::error_text;
using testing::TempDir;
using testing::write_text;

// Reduces a listing to sorted name and kind pairs, because a directory gives its entries in no
// fixed order. Expected lists therefore have to be in name order too.
std::vector<std::pair<std::string, FileKind>> kinds(const DirListing& listing) {
  std::vector<std::pair<std::string, FileKind>> out;
  for (const DirEntry& e : listing.entries) out.emplace_back(e.name, e.info.kind);
  std::sort(out.begin(), out.end());
  return out;
}

// Both listings give each entry's own facts, a link as a link, and follow
// a link at the folder itself only when told to.
TEST(ListDir, EntriesAreTheirOwnAndALinkAtTheFolderIsFollowedOnlyWhenAsked) {
  TempDir t;
  write_text(t / "folder/file", "x");
  fs::create_directories(t / "folder/sub");
  ASSERT_EQ(::mkfifo((t / "folder/fifo").c_str(), 0644), 0);
  // Inside the folder, a link to a directory is reported as Symlink, even when Links::Follow is
  // passed; that choice concerns the listed path itself.
  fs::create_directory_symlink(t / "folder/sub", t / "folder/to-sub");
  fs::create_directory_symlink(t / "folder", t / "link");
  const std::vector<std::pair<std::string, FileKind>> expected{{"fifo", FileKind::Other},
                                                               {"file", FileKind::Regular},
                                                               {"sub", FileKind::Directory},
                                                               {"to-sub", FileKind::Symlink}};
  for (auto list : {&list_dir, &list_dir_whole}) {
    auto direct = list(t / "folder", Links::NoFollow);
    ASSERT_TRUE(direct);
    EXPECT_EQ(kinds(*direct), expected);
    auto through = list(t / "link", Links::Follow);
    ASSERT_TRUE(through);
    EXPECT_EQ(kinds(*through), expected);
    // When the link is followed, self describes the folder reached and not the link, so both
    // listings name the same file.
    EXPECT_TRUE(through->self.same_file(direct->self));

    EXPECT_EQ(error_text(list(t / "link", Links::NoFollow)),
              "File error: Not a directory (os error 20)");
  }
}

// What is not a folder is refused at once: a FIFO is never waited on.
TEST(ListDir, AnythingButAFolderIsRefusedWithoutWaiting) {
  TempDir t;
  write_text(t / "file", "x");
  ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0644), 0);
  struct Case {
    const char* name;
    const char* error;
  };
  // Links::Follow is passed throughout, so the refusals come from what the path is and not from
  // the handling of links. A plain open of the FIFO for reading would wait for a writer.
  for (const Case& c : std::initializer_list<Case>{
           {"file", "File error: Not a directory (os error 20)"},
           {"fifo", "File error: Not a directory (os error 20)"},
           {"missing", "File error: No such file or directory (os error 2)"},
       })
    for (auto list : {&list_dir, &list_dir_whole})
      EXPECT_EQ(error_text(list(t / c.name, Links::Follow)), c.error) << c.name;
}

}  // namespace
}  // namespace quarn
