/*
 * Checks that a zip opens by its own name or through a link, and that a folder, a fifo or a
 * missing name gives an error instead. The one good archive is written first with `ZipWriter`.
 */
#include "platform/regular_zip.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/error_text.hpp"
#include "support/temp_dir.hpp"
#include "util/zip_write.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::error_text;
using testing::TempDir;

TEST(OpenRegularZip, OpensAFileOrALinkToOneAndRefusesTheRestWithoutWaiting) {
  TempDir t;
  {
    auto zip = ZipWriter::create(t / "pack.zip");
    ASSERT_TRUE(zip);
    ASSERT_TRUE(zip->add_text("pack.mcmeta", "{}"));
    ASSERT_TRUE(zip->finish());
  }
  fs::create_symlink(t / "pack.zip", t / "link.zip");
  for (const char* name : {"pack.zip", "link.zip"}) {
    auto opened = open_regular_zip(t / name);
    ASSERT_TRUE(opened) << name;
    // The archive holds the single entry `pack.mcmeta`.
    EXPECT_EQ(opened->count(), 1u) << name;
  }

  fs::create_directories(t / "folder.zip");
  // Nothing ever writes to this fifo, so a plain blocking open for reading would wait forever and
  // hang the test.
  ASSERT_EQ(::mkfifo((t / "fifo.zip").c_str(), 0644), 0);
  struct Case {
    const char* name;
    const char* error;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"folder.zip", "Archive error: not a regular file"},
           {"fifo.zip", "Archive error: not a regular file"},
           {"missing.zip", "File error: No such file or directory (os error 2)"},
       })
    EXPECT_EQ(error_text(open_regular_zip(t / c.name)), c.error) << c.name;
}

}  // namespace
}  // namespace quarn
