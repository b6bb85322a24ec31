/*
 * Checks three ways to move an entry: a rename that refuses a taken name, a rename that takes the
 * name over, and a move that also works between file systems. The tests use real folders, with
 * ShmDir as the second file system, and look at both ends after a call: what arrived, what stayed
 * at the source and whether a stray name was left. A taken target is a normal MoveOutcome, while a
 * missing source or a failed copy is an Io error.
 */
#include "platform/file_moves.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "support/error_text.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// A folder on /dev/shm, its own tmpfs here: a second file system beside the
// temporary folder.
struct ShmDir {
  fs::path path;
  ShmDir() {
    std::string tmpl = "/dev/shm/quarn-moves-XXXXXX";
    // mkdtemp writes the final name over the X characters in tmpl, so path can be set only after
    // it succeeds.
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp on /dev/shm failed");
    path = tmpl;
  }
  ~ShmDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path operator/(std::string_view name) const { return path / name; }
};

// Also false when either stat fails, so a caller then runs its test instead of skipping it.
bool same_device(const fs::path& a, const fs::path& b) {
  struct stat x {
  }, y{};
  return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev;
}

TEST(RenameNoReplace, MovesOnlyOntoAFreeName) {
  TempDir t;
  write_text(t / "a.jar", "mine");
  auto moved = rename_no_replace(t / "a.jar", t / "a.jar.disabled");
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, MoveOutcome::Moved);
  EXPECT_EQ(read_text(t / "a.jar.disabled"), "mine");
  EXPECT_FALSE(fs::exists(t / "a.jar"));

  // Whatever holds the name (a file, a folder, a link to nothing) stays, and
  // so does the file that would have replaced it.
  write_text(t / "src", "source");
  write_text(t / "file", "other");
  fs::create_directories(t / "folder");
  // A plain exists check follows the link and calls this name free; the move has to see the link
  // itself.
  fs::create_symlink(t / "nowhere", t / "dangling");
  for (const char* name : {"file", "folder", "dangling"}) {
    auto r = rename_no_replace(t / "src", t / name);
    ASSERT_TRUE(r) << name << ": " << r.error().display();
    EXPECT_EQ(*r, MoveOutcome::TargetTaken) << name;
    EXPECT_EQ(read_text(t / "src"), "source") << name;
  }
  EXPECT_EQ(read_text(t / "file"), "other");
  EXPECT_TRUE(fs::is_directory(t / "folder"));
  EXPECT_TRUE(fs::is_symlink(t / "dangling"));
}

TEST(RenameNoReplace, AMissingSourceOrAnotherFileSystemIsAFileError) {
  TempDir t;
  auto missing = rename_no_replace(t / "gone", t / "there");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is(ErrorKind::Io));

  ShmDir other;
  // The missing-source checks above have already run; the skip drops only the part that needs two
  // file systems.
  if (same_device(t.path(), other.path)) GTEST_SKIP() << "/dev/shm is not a file system apart";
  write_text(t / "a.jar", "x");
  // A rename cannot cross file systems. This call reports that and leaves the source alone; it
  // does not fall back to copying as move_no_replace does.
  auto across = rename_no_replace(t / "a.jar", other / "a.jar");
  ASSERT_FALSE(across);
  EXPECT_TRUE(across.error().is(ErrorKind::Io));
  EXPECT_EQ(read_text(t / "a.jar"), "x");
}

// The plain rename takes over the name: a file or an empty folder there
// goes, a folder that holds something stays.
TEST(RenameReplacing, ReplacesAFileOrAnEmptyFolderInOneStep) {
  TempDir t;
  write_text(t / "part", "new");
  write_text(t / "dest", "old");
  ASSERT_TRUE(rename_replacing(t / "part", t / "dest"));
  EXPECT_EQ(names_in(t.path()), std::vector<std::string>{"dest"});
  EXPECT_EQ(read_text(t / "dest"), "new");

  write_text(t / "next/java", "17");
  fs::create_directories(t / "runtime");
  // A folder may take the place of an empty folder. Afterwards runtime holds java, so the next
  // rename onto it is refused.
  ASSERT_TRUE(rename_replacing(t / "next", t / "runtime"));
  EXPECT_EQ(read_text(t / "runtime/java"), "17");
  write_text(t / "other/java", "21");
  EXPECT_EQ(testing::error_text(rename_replacing(t / "other", t / "runtime")),
            "File error: Directory not empty (os error 39)");
  EXPECT_EQ(testing::error_text(rename_replacing(t / "gone", t / "dest")),
            "File error: No such file or directory (os error 2)");
  EXPECT_EQ(read_text(t / "dest"), "new");
}

// Gives each test two fresh folders on different file systems. On a shared one a plain rename
// could do the job and the copying would go untested, so SetUp skips the test body.
class MoveAcross : public ::testing::Test {
 protected:
  TempDir here;
  ShmDir there;
  void SetUp() override {
    if (same_device(here.path(), there.path)) GTEST_SKIP() << "/dev/shm is not a file system apart";
  }
};

TEST_F(MoveAcross, AFileArrivesWholeWithItsModeAndLeavesNothingBehind) {
  const std::string content(300'000, 'm');  // more than one buffer
  write_text(here / "a.jar", content);
  // Mode 0600 is narrower than what a new file usually gets, so a copy that forgot to carry the
  // mode over would show.
  fs::permissions(here / "a.jar", fs::perms::owner_read | fs::perms::owner_write);
  auto moved = move_no_replace(here / "a.jar", there / "1_a.jar");
  ASSERT_TRUE(moved) << moved.error().display();
  EXPECT_EQ(*moved, MoveOutcome::Moved);
  EXPECT_EQ(read_text(there / "1_a.jar"), content);
  EXPECT_EQ(fs::status(there / "1_a.jar").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(here / "a.jar"));
  // The listing would also reveal a temporary name left beside the finished file.
  EXPECT_EQ(names_in(there.path), std::vector<std::string>{"1_a.jar"});
}

TEST_F(MoveAcross, AFolderTreeArrivesWholeAndTheSourceGoes) {
  write_text(here / "pack/pack.mcmeta", "{}");
  write_text(here / "pack/assets/a/b.png", "png");
  auto moved = move_no_replace(here / "pack", there / "pack");
  ASSERT_TRUE(moved) << moved.error().display();
  EXPECT_EQ(*moved, MoveOutcome::Moved);
  EXPECT_EQ(read_text(there / "pack/pack.mcmeta"), "{}");
  EXPECT_EQ(read_text(there / "pack/assets/a/b.png"), "png");
  EXPECT_FALSE(fs::exists(here / "pack"));
  EXPECT_EQ(names_in(there.path), std::vector<std::string>{"pack"});
}

TEST_F(MoveAcross, ATakenTargetIsToldAndNothingIsCopied) {
  write_text(here / "a.jar", "new");
  write_text(there / "a.jar", "old");
  auto moved = move_no_replace(here / "a.jar", there / "a.jar");
  ASSERT_TRUE(moved) << moved.error().display();
  EXPECT_EQ(*moved, MoveOutcome::TargetTaken);
  EXPECT_EQ(read_text(there / "a.jar"), "old");
  EXPECT_EQ(read_text(here / "a.jar"), "new");
  EXPECT_EQ(names_in(there.path), std::vector<std::string>{"a.jar"});
}

TEST_F(MoveAcross, AFailedCopyLeavesTheSourceWholeAndNoCopy) {
  // A link to a folder inside a pack makes the tree's copy fail part-way.
  write_text(here / "pack/a.txt", "a");
  // The link's target exists, so the failure comes from the link being in the tree and not from a
  // dangling name.
  fs::create_directories(here / "elsewhere");
  fs::create_symlink(here / "elsewhere", here / "pack/z-link");
  auto tree = move_no_replace(here / "pack", there / "pack");
  ASSERT_FALSE(tree);
  EXPECT_TRUE(tree.error().is(ErrorKind::Io));
  EXPECT_EQ(read_text(here / "pack/a.txt"), "a");
  EXPECT_TRUE(fs::is_symlink(here / "pack/z-link"));

  // A file size limit cuts a file's copy short (a full disk).
  write_text(here / "big.jar", std::string(1 << 20, 'b'));
  // The size limit applies to a whole process and cannot be raised again without privilege, so a
  // child takes it on and the parent keeps writing freely.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // By default SIGXFSZ kills the process. Ignored, it lets the write fail with an error the move
    // can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // The copy may reach 4096 bytes of the 1048576 in big.jar before writing fails.
    rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto r = move_no_replace(here / "big.jar", there / "big.jar");
    // Exit code 0 means the expected Io error, 1 a move that wrongly succeeded, 2 another error.
    // _exit skips destructors, so the child does not delete the folders the parent still uses.
    _exit(r ? 1 : r.error().is(ErrorKind::Io) ? 0 : 2);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit code, so WIFEXITED has to be checked first.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(fs::file_size(here / "big.jar"), 1u << 20);

  // Covers both failures above: neither the tree nor the big file left a partial copy.
  EXPECT_TRUE(names_in(there.path).empty());
}

TEST_F(MoveAcross, OnlyFilesAndFoldersAreMoved) {
  // The link leads to a regular file, so its refusal shows that the link itself is judged and not
  // its target.
  fs::create_symlink(here / "a.jar", here / "link.jar");
  write_text(here / "a.jar", "a");
  // Opening a pipe for reading normally waits for a writer, so a move that simply opened its
  // source would hang here.
  ASSERT_EQ(::mkfifo((here / "pipe.jar").c_str(), 0644), 0);
  for (const char* name : {"link.jar", "pipe.jar"}) {
    auto r = move_no_replace(here / name, there / name);
    ASSERT_FALSE(r) << name;
    EXPECT_TRUE(r.error().is(ErrorKind::Io)) << name;
    EXPECT_TRUE(fs::exists(fs::symlink_status(here / name))) << name;
  }
  EXPECT_TRUE(names_in(there.path).empty());
}

}  // namespace
}  // namespace quarn
