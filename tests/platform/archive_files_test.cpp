// Archives opened once, as regular files, and read from that descriptor;
// and written beside their target, put in place only once whole.

#include "platform/archive_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/error_text.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_entries.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::error_text;
using testing::names_in;
using testing::TempDir;

void write_pack(const fs::path& target, const std::string& text) {
  auto zip = create_archive(target);
  ASSERT_TRUE(zip) << zip.error().display();
  ASSERT_TRUE(zip->add_text("pack.mcmeta", text));
  ASSERT_TRUE(zip->finish());
}

// A FIFO, a device or a link where an archive is expected ends at once with
// a sentence that names it, instead of waiting for a writer that never comes.
TEST(OpenArchive, OpensARegularFileAndRefusesTheRestAtOnce) {
  TempDir t;
  write_pack(t / "pack.zip", "{}");
  fs::create_symlink(t / "pack.zip", t / "link.zip");
  fs::create_directories(t / "folder.zip");
  ASSERT_EQ(::mkfifo((t / "fifo.zip").c_str(), 0644), 0);
  auto opened = open_archive(t / "pack.zip");
  ASSERT_TRUE(opened) << opened.error().display();
  EXPECT_EQ(opened->read("pack.mcmeta"), "{}");
  // A content folder's own link is the player's, when the caller says so.
  auto followed = open_archive(t / "link.zip", Links::Follow);
  ASSERT_TRUE(followed);
  EXPECT_EQ(followed->count(), 1u);

  struct Case {
    fs::path path;
    Links links;
    std::string error;
  };
  const auto refused = [](const fs::path& p) {
    return "File error: " + p.string() + " is not a regular file";
  };
  for (const Case& c : std::initializer_list<Case>{
           {t / "link.zip", Links::NoFollow, refused(t / "link.zip")},
           {t / "folder.zip", Links::NoFollow, refused(t / "folder.zip")},
           {t / "fifo.zip", Links::NoFollow, refused(t / "fifo.zip")},
           {t / "fifo.zip", Links::Follow, refused(t / "fifo.zip")},
           {"/dev/zero", Links::Follow, refused("/dev/zero")},
           {t / "missing.zip", Links::NoFollow,
            "File error: No such file or directory (os error 2)"},
       })
    EXPECT_EQ(error_text(open_archive(c.path, c.links)), c.error) << c.path;
}

// What is read is what was opened, whatever the path names by then.
TEST(OpenArchive, ReadsTheFileItOpenedWhateverThePathNamesLater) {
  TempDir t;
  write_pack(t / "pack.zip", "first");
  auto opened = open_archive(t / "pack.zip");
  ASSERT_TRUE(opened);
  write_pack(t / "pack.zip", "second, and longer than the first");
  EXPECT_EQ(opened->read("pack.mcmeta"), "first");
  EXPECT_EQ(testing::read_archive(t / "pack.zip")[0].content, "second, and longer than the first");
  EXPECT_EQ(names_in(t.path()), std::vector<std::string>{"pack.zip"});
}

}  // namespace
}  // namespace quarn
