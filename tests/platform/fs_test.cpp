/*
 * Checks whole-file writes, bounded reads, file sizes, hashing and opening files below a root. The
 * write tests share one idea: at any moment the target holds either the old content or the new,
 * and a failed write leaves neither a temporary nor a changed target. They provoke trouble with
 * real threads, killed children and a file size limit, then read the target and list its folder.
 * The read tests offer pipes, devices, links and files whose stated size is wrong, and expect a
 * prompt error with a fixed text.
 */
#include "platform/fs.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>
#include <vector>

#include "support/file_stamps.hpp"
#include "support/temp_dir.hpp"
#include "util/hash.hpp"
#include "util/text.hpp"

namespace quarn {
namespace {

using testing::age_file;
using testing::names_in;
using testing::read_text;
using testing::TempDir;
using testing::untouched_since;

TEST(WriteAtomic, CreatesFolderChainAndWritesExactBytes) {
  TempDir t;
  auto target = t / "a" / "b" / "c.json";
  // The length argument keeps the zero byte inside the string; built from the literal alone it
  // would stop at x.
  ASSERT_TRUE(write_atomic(target, std::string("x\0y", 3), Durability::Record));
  EXPECT_EQ(read_text(target), std::string("x\0y", 3));
  // Empty content is a real write: the file stays, with no bytes in it.
  ASSERT_TRUE(write_atomic(target, "", Durability::Record));
  EXPECT_EQ(std::filesystem::file_size(target), 0u);
  EXPECT_EQ(names_in(t / "a" / "b"), std::vector<std::string>{"c.json"});
}

TEST(WriteAtomic, FailedReplaceLeavesNoTemporaryAndKeepsTarget) {
  TempDir t;
  // A file cannot be renamed onto a folder, so the replacing step itself fails and the temporary
  // has to be cleared away.
  std::filesystem::create_directories(t / "dir.json");
  auto r = write_atomic(t / "dir.json", "{}", Durability::Record);
  ASSERT_FALSE(r);
  // rfind with position 0 tests for a prefix.
  EXPECT_EQ(r.error().display().rfind("File error: ", 0), 0u);
  EXPECT_EQ(names_in(t.path()), std::vector<std::string>{"dir.json"});
}

TEST(WriteAtomic, ParentThatIsAFileIsAnIoError) {
  TempDir t;
  testing::write_text(t / "file", "x");
  auto r = write_atomic(t / "file" / "child.json", "{}", Durability::Record);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is(ErrorKind::Io));
}

TEST(WriteAtomic, ConcurrentWritersNeverMix) {
  TempDir t;
  auto target = t / "shared.json";
  // Both texts have the same length, so a mix of two writers would show in the bytes and not in
  // the size.
  const std::string a(200000, 'a'), b(200000, 'b');
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      // Eight threads write 20 times each, odd ones b and even ones a: 160 replacements of one
      // file.
      for (int k = 0; k < 20; ++k)
        ASSERT_TRUE(write_atomic(target, i % 2 ? a : b, Durability::Record));
    });
  for (auto& th : threads) th.join();
  auto text = read_text(target);
  EXPECT_TRUE(text == a || text == b);
  // Each writer's temporary must be gone, even with several in use at once.
  EXPECT_EQ(names_in(t.path()), std::vector<std::string>{"shared.json"});
}

TEST(WriteAtomic, WriterKilledMidWayNeverDamagesTarget) {
  TempDir t;
  auto target = t / "instance.json";
  const std::string old_text = "{\"old\":true}";
  ASSERT_TRUE(write_atomic(target, old_text, Durability::Record));
  // 64 MiB takes long enough to write that a kill is likely to land in the middle.
  const std::string big(64 << 20, 'n');
  for (int round = 0; round < 5; ++round) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child never leaves this loop by itself; the parent's SIGKILL ends it.
      for (;;) (void)write_atomic(target, big, Durability::Record);
    }
    // The wait grows from 20 ms in round 0 to 80 ms in round 4, so the kills hit different points
    // of the write.
    usleep(20000 + round * 15000);
    kill(pid, SIGKILL);
    // Wait for the child's end before reading, so that no writer is still at work on the target.
    waitpid(pid, nullptr, 0);
    auto text = read_text(target);
    // Either text is right, since a round may finish a write before the kill. The folder is not
    // listed here: a killed process cannot clear away its temporary.
    EXPECT_TRUE(text == old_text || text == big) << "size " << text.size();
  }
}

TEST(WriteAtomic, ReplacesTheFileWholeInEitherClass) {
  for (Durability d : {Durability::Record, Durability::Cache}) {
    TempDir t;
    auto target = t / "instance.json";
    const std::string old_text(100000, 'o');
    ASSERT_TRUE(write_atomic(target, old_text, d));
    // A reader that opened the file before the write keeps the old file whole:
    // the new one is a file of its own, not the old one rewritten in place.
    auto held = open_for_read(target);
    ASSERT_TRUE(held);
    ASSERT_TRUE(write_atomic(target, "new", d));
    EXPECT_EQ(read_text(target), "new");
    // One byte more than the old file. A longer file would show, and the last read still has room,
    // so a result of 0 means the end of the file and not a full buffer.
    std::string seen(old_text.size() + 1, '\0');
    std::size_t got = 0;
    // Ends on an error as well as at the end of the file; the comparison below then fails because
    // bytes are lacking.
    while (auto n = held->read(seen.data() + got, seen.size() - got)) {
      if (*n == 0) break;
      got += *n;
    }
    seen.resize(got);
    EXPECT_EQ(seen, old_text);
    EXPECT_EQ(names_in(t.path()), std::vector<std::string>{"instance.json"});
  }
}

TEST(WriteAtomic, FailedWriteLeavesNoTemporaryAndKeepsTheOldFile) {
  for (Durability d : {Durability::Record, Durability::Cache}) {
    TempDir t;
    auto target = t / "settings.json";
    ASSERT_TRUE(write_atomic(target, "old", d));
    // A file size limit makes the write itself fail part-way (a full disk).
    pid_t pid = fork();
    // The limit is set in a child so that the parent's own writes stay unrestricted.
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Left at its default, SIGXFSZ would kill the child before write_atomic could report the
      // failure.
      std::signal(SIGXFSZ, SIG_IGN);
      // The 1 MiB text passes this limit after its first 4096 bytes.
      rlimit limit{4096, 4096};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      auto r = write_atomic(target, std::string(1 << 20, 'n'), d);
      // 0 stands for the expected Io error, 1 for a write that succeeded, 2 for some other error.
      // _exit leaves the TempDir destructor to the parent.
      _exit(r ? 1 : r.error().is(ErrorKind::Io) ? 0 : 2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_text(target), "old");
    EXPECT_EQ(names_in(t.path()), std::vector<std::string>{"settings.json"});
  }
}

// file_sizes takes many paths in one call and must give, in the same order, what file_info gives
// for each. The list mixes files, a folder, links, missing names, a path below a file, an empty
// path and one longer than Linux accepts.
TEST(FileSizes, AgreeWithFileInfoForEveryKindOfPath) {
  TempDir t;
  testing::write_text(t / "d" / "a", "12345");
  testing::write_text(t / "d" / "empty", "");
  std::filesystem::create_symlink(t / "d" / "a", t / "link");
  std::filesystem::create_symlink(t / "gone", t / "dangling");
  const std::string base = (t / "d").string();
  const std::vector<std::string> paths = {base + "/a",
                                          base + "//a",
                                          base + "/empty",
                                          base,
                                          base + "/missing",
                                          base + "/a/under",
                                          (t / "link").string(),
                                          (t / "dangling").string(),
                                          "",
                                          std::string(5000, 'x')};
  // The views point into paths, which must stay alive and unchanged until the sizes are compared.
  std::vector<std::string_view> views(paths.begin(), paths.end());
  auto sizes = file_sizes(views);
  ASSERT_EQ(sizes.size(), paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    auto info = file_info(paths[i]);
    EXPECT_EQ(sizes[i], info ? std::optional(info->size) : std::nullopt) << paths[i];
  }
  // Fixed values, because two functions could agree and both be wrong. Index 6 is the link and
  // reports its target's 5 bytes; index 7 is the dangling link and has no size.
  EXPECT_EQ(sizes[0], 5u);
  EXPECT_EQ(sizes[6], 5u);
  EXPECT_FALSE(sizes[7]);
  EXPECT_TRUE(file_sizes({}).empty());
}

TEST(WriteCacheFile, KeepsAnUnchangedFileAndReplacesAChangedOne) {
  struct Case {
    const char* what;
    std::string held, written;
    // True when write_cache_file must leave the existing file alone, time stamp included.
    bool kept;
  } cases[] = {
      {"same bytes", "{\"id\":1}", "{\"id\":1}", true},
      {"both empty", "", "", true},
      {"same size, other bytes", "{\"id\":1}", "{\"id\":2}", false},
      {"longer", "{\"id\":1}", "{\"id\":10}", false},
      {"shorter", "{\"id\":10}", "{\"id\":1}", false},
  };
  for (const auto& c : cases) {
    TempDir t;
    auto file = t / "cache" / "doc.json";
    ASSERT_TRUE(write_atomic(file, c.held, Durability::Cache));
    // With an old stamp in place, a rewrite within the same instant cannot pass for an untouched
    // file.
    ASSERT_TRUE(age_file(file));
    auto before = *file_info(file);
    ASSERT_TRUE(write_cache_file(file, c.written)) << c.what;
    EXPECT_EQ(read_text(file), c.written) << c.what;
    EXPECT_EQ(untouched_since(before, file), c.kept) << c.what;
    EXPECT_EQ(names_in(t / "cache"), std::vector<std::string>{"doc.json"}) << c.what;
  }

  // With no file to compare against, the call has to create both the folder and the file.
  TempDir t;
  ASSERT_TRUE(write_cache_file(t / "new" / "doc.json", "made"));
  EXPECT_EQ(read_text(t / "new" / "doc.json"), "made");
}

// Each bad run becomes EF BF BD, the UTF-8 form of U+FFFD. E2 82 is a valid start cut short and
// gives one mark. In ED A0 80 the second byte is not allowed after ED, so no two bytes belong
// together and three marks come out. The literals around FF are split because a following b would
// be read as part of the hex escape.
TEST(LossyUtf8, ReplacesEachMaximalInvalidSequence) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},                              // truncated 3-byte form
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
  };
  for (const auto& c : cases) EXPECT_EQ(lossy_utf8(c.in), c.out) << c.in;
}

TEST(Sha1File, DigestMatchesBytesAcrossBufferBoundaries) {
  testing::TempDir t;
  testing::write_text(t / "empty", "");
  EXPECT_EQ(*sha1_file(t / "empty"), sha1_hex(""));
  // 524305 bytes: two full stretches of 256 KiB and 17 bytes over, so a reader working in such
  // chunks has a short last one.
  std::string big(262144 * 2 + 17, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31);
  testing::write_text(t / "big", big);
  // sha1_hex hashes the whole string in memory and serves as the reference for the file read.
  EXPECT_EQ(*sha1_file(t / "big"), sha1_hex(big));
  auto missing = sha1_file(t / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display().rfind("File error: ", 0), 0u);
}

TEST(ReadFile, FifosAndDevicesAreRefusedWithoutWaiting) {
  TempDir t;
  // Nobody writes to this pipe, so a plain blocking open for reading would hang the test.
  ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0644), 0);
  // The device is reached through a link and never runs out of bytes; a read that took it for a
  // file would not end.
  std::filesystem::create_symlink("/dev/zero", t / "zero");
  for (const char* name : {"fifo", "zero"}) {
    auto read = read_file(t / name);
    ASSERT_FALSE(read) << name;
    EXPECT_EQ(read.error().display(), "File error: not a regular file") << name;
    auto digest = sha1_file(t / name);
    ASSERT_FALSE(digest) << name;
    EXPECT_EQ(digest.error().display(), "File error: not a regular file") << name;
  }
}

TEST(ReadFile, CapHoldsWhileReadingNotOnlyBySize) {
  TempDir t;
  testing::write_text(t / "eight", "12345678");
  // Sparse: refused by its size, never read.
  testing::write_text(t / "sparse", "");
  // Sets the length to 1 GiB without writing any content.
  std::filesystem::resize_file(t / "sparse", std::uint64_t{1} << 30);
  struct Case {
    std::filesystem::path file;
    std::uint64_t cap;
    bool ok;
  } cases[] = {
      {t / "eight", 8, true},
      {t / "eight", 7, false},
      {t / "sparse", kRecordReadCap, false},
      // Its folder entry says 0 bytes; the content is kilobytes.
      {"/proc/self/status", 64, false},
      {"/proc/self/status", kRecordReadCap, true},
  };
  // The cap is inclusive: 8 bytes pass a cap of 8 and fail a cap of 7. For /proc/self/status the
  // stated size is no help, so the bytes must be counted as they arrive.
  for (const auto& c : cases) {
    auto read = read_file(c.file, c.cap);
    EXPECT_EQ(read.has_value(), c.ok) << c.file << " " << c.cap;
    if (read) {
      // Trusting the stated size of 0 would return an empty text for the /proc file and still look
      // like success.
      EXPECT_FALSE(read->empty()) << c.file;
    }
    if (!read && !c.ok) {
      EXPECT_EQ(read.error().display(),
                "File error: file is larger than " + std::to_string(c.cap) + " bytes");
    }
  }
}

// The root may be reached through a link, but nothing below it may. The refusal text tells the
// cases apart: a link on the way, a last part that is not a regular file, and a path that climbs
// out with two dots. inner is refused although it points back inside the root, so the rule is
// about links and not about where they lead.
TEST(OpenRegularBelow, NoLinkBelowTheRootIsFollowed) {
  TempDir t;
  namespace fs = std::filesystem;
  testing::write_text(t / "root/real/a.txt", "a");
  testing::write_text(t / "outside/b.txt", "b");
  fs::create_directory_symlink(t / "outside", t / "root/out");
  fs::create_directory_symlink(t / "root/real", t / "root/inner");
  fs::create_symlink(t / "root/real/a.txt", t / "root/real/link.txt");
  fs::create_directory_symlink(t / "root", t / "root-link");
  struct Case {
    fs::path root;
    const char* relative;
    const char* error;  // nullptr: opens
  } cases[] = {
      {t / "root", "real/a.txt", nullptr},
      {t / "root-link", "real/a.txt", nullptr},  // the root itself may be a link
      {t / "root", "out/b.txt", "File error: a folder on the way is a link"},
      {t / "root", "inner/a.txt", "File error: a folder on the way is a link"},
      {t / "root", "real/link.txt", "File error: not a regular file"},
      {t / "root", "real", "File error: not a regular file"},
      {t / "root", "../outside/b.txt", "File error: not a plain path below its folder"},
  };
  for (const auto& c : cases) {
    auto file = open_regular_below(c.root, c.relative);
    EXPECT_EQ(file.has_value(), c.error == nullptr) << c.relative;
    // Compares the text only when a refusal was expected; the check above already reports a wrong
    // outcome.
    if (!file && c.error) {
      EXPECT_EQ(file.error().display(), c.error) << c.relative;
    }
  }

  auto listed = list_dir_below(t / "root", "real");
  ASSERT_TRUE(listed) << listed.error().display();
  std::vector<std::pair<std::string, FileKind>> kinds;
  // link.txt must be listed as a Symlink, not as the regular file it points to.
  for (const auto& e : *listed) kinds.emplace_back(e.name, e.info.kind);
  // Folder entries come in no fixed order, so they are sorted before the comparison.
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, (std::vector<std::pair<std::string, FileKind>>{
                       {"a.txt", FileKind::Regular}, {"link.txt", FileKind::Symlink}}));
  auto out = list_dir_below(t / "root", "out");
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().display(), "File error: a folder on the way is a link");
}

}  // namespace
}  // namespace quarn
