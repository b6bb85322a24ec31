/*
 * Copies small trees built in a temporary folder and checks what arrives at the target. Regular
 * files keep their content and mode, and a link to a file arrives as a file of its own. FIFOs,
 * sockets and links to a FIFO are left out without failing the copy, while a link to a folder or a
 * missing source ends it with an Io error. The last tests cover a target that lies inside the
 * source and a caller's filter.
 */
#include "platform/copy_dir.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

TEST(CopyDirAll, CopiesTreeWithModesAndReplacesFiles) {
  TempDir t;
  write_text(t / "src/a.txt", "a");
  write_text(t / "src/sub/deep/b.txt", "b");
  fs::create_directories(t / "src/empty");
  write_text(t / "src/run.sh", "#!/bin/sh");
  fs::permissions(t / "src/run.sh", fs::perms::owner_all);
  fs::create_symlink(t / "src/a.txt", t / "src/link.txt");
  // Longer than the new content, so a copy that wrote over it without truncating would leave a
  // tail behind.
  write_text(t / "dst/a.txt", "old and longer");

  ASSERT_TRUE(copy_dir_all(t / "src", t / "dst"));
  EXPECT_EQ(read_text(t / "dst/a.txt"), "a");
  EXPECT_EQ(read_text(t / "dst/sub/deep/b.txt"), "b");
  EXPECT_TRUE(fs::is_directory(t / "dst/empty"));
  EXPECT_EQ(fs::status(t / "dst/run.sh").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_FALSE(fs::is_symlink(t / "dst/link.txt"));
  EXPECT_EQ(read_text(t / "dst/link.txt"), "a");
}

TEST(CopyDirAll, ReplacesALinkAtTheTargetInsteadOfWritingThroughIt) {
  TempDir t;
  write_text(t / "src/f", "new");
  write_text(t / "victim", "keep");
  fs::create_directories(t / "dst");
  // Opening dst/f for writing would follow this link and change victim; the link itself has to be
  // replaced.
  fs::create_symlink(t / "victim", t / "dst/f");
  ASSERT_TRUE(copy_dir_all(t / "src", t / "dst"));
  EXPECT_EQ(read_text(t / "victim"), "keep");
  EXPECT_EQ(read_text(t / "dst/f"), "new");
}

TEST(CopyDirAll, LeavesOutSpecialFilesWithoutBlocking) {
  TempDir t;
  write_text(t / "src/a", "a");
  // Opening a FIFO for reading waits until a writer appears, and none ever does here, so a copy
  // that tried would hang the test.
  ASSERT_EQ(::mkfifo((t / "src/pipe").c_str(), 0644), 0);
  fs::create_symlink(t / "src/pipe", t / "src/pipe-link");
  int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string sock = (t / "src/sock").string();
  // sun_path is a short fixed array; the strict comparison leaves room for the terminating zero
  // that addr{} has already put there.
  ASSERT_LT(sock.size(), sizeof addr.sun_path);
  std::copy(sock.begin(), sock.end(), addr.sun_path);
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  ASSERT_TRUE(copy_dir_all(t / "src", t / "dst"));
  ::close(s);
  EXPECT_EQ(read_text(t / "dst/a"), "a");
  // symlink_status looks at the entry itself, so even a dangling link left at the target would be
  // noticed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(t / "dst/pipe")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(t / "dst/pipe-link")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(t / "dst/sock")));
}

TEST(CopyDirAll, FailsOnALinkToAFolderAndOnAMissingSource) {
  TempDir t;
  fs::create_directories(t / "elsewhere");
  fs::create_directories(t / "src");
  fs::create_directory_symlink(t / "elsewhere", t / "src/dirlink");
  auto r = copy_dir_all(t / "src", t / "dst");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is(ErrorKind::Io));
  auto missing = copy_dir_all(t / "nothing", t / "dst2");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is(ErrorKind::Io));
}

TEST(CopyDirAll, TargetInsideSourceIsNotCopiedIntoItself) {
  TempDir t;
  write_text(t / "src/a", "a");
  write_text(t / "src/games/x/y", "y");
  // The target appears within the tree being walked. Its sibling games/x is copied, but games/copy
  // must not be entered, or the copy would keep finding its own output.
  ASSERT_TRUE(copy_dir_all(t / "src", t / "src/games/copy"));
  EXPECT_EQ(read_text(t / "src/games/copy/a"), "a");
  EXPECT_EQ(read_text(t / "src/games/copy/games/x/y"), "y");
  EXPECT_FALSE(fs::exists(t / "src/games/copy/games/copy"));
}

TEST(CopyDirAll, SkipLeavesOutEntriesAndTheirTrees) {
  TempDir t;
  write_text(t / "src/keep", "k");
  write_text(t / "src/drop/inner", "i");
  write_text(t / "src/instance.json", "{}");
  // The filter is given source paths, not target ones, and true for a folder drops everything
  // beneath it.
  ASSERT_TRUE(copy_dir_all(t / "src", t / "dst", [&](const fs::path& p) {
    return p == t / "src/drop" || p == t / "src/instance.json";
  }));
  EXPECT_TRUE(fs::exists(t / "dst/keep"));
  EXPECT_FALSE(fs::exists(t / "dst/drop"));
  EXPECT_FALSE(fs::exists(t / "dst/instance.json"));
}

}  // namespace
}  // namespace quarn
