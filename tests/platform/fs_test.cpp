#include "platform/fs.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "util/hash.hpp"
#include "util/text.hpp"

namespace quarn {
namespace {

using testing::read_text;
using testing::TempDir;

std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(WriteAtomic, CreatesFolderChainAndWritesExactBytes) {
  TempDir t;
  auto target = t / "a" / "b" / "c.json";
  ASSERT_TRUE(write_atomic(target, std::string("x\0y", 3), Durability::Record));
  EXPECT_EQ(read_text(target), std::string("x\0y", 3));
  ASSERT_TRUE(write_atomic(target, "", Durability::Record));
  EXPECT_EQ(std::filesystem::file_size(target), 0u);
  EXPECT_EQ(names_in(t / "a" / "b"), std::vector<std::string>{"c.json"});
}

TEST(WriteAtomic, FailedReplaceLeavesNoTemporaryAndKeepsTarget) {
  TempDir t;
  std::filesystem::create_directories(t / "dir.json");
  auto r = write_atomic(t / "dir.json", "{}", Durability::Record);
  ASSERT_FALSE(r);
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
  const std::string a(200000, 'a'), b(200000, 'b');
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      for (int k = 0; k < 20; ++k) ASSERT_TRUE(write_atomic(target, i % 2 ? a : b, Durability::Record));
    });
  for (auto& th : threads) th.join();
  auto text = read_text(target);
  EXPECT_TRUE(text == a || text == b);
  EXPECT_EQ(names_in(t.path()), std::vector<std::string>{"shared.json"});
}

TEST(WriteAtomic, WriterKilledMidWayNeverDamagesTarget) {
  TempDir t;
  auto target = t / "instance.json";
  const std::string old_text = "{\"old\":true}";
  ASSERT_TRUE(write_atomic(target, old_text, Durability::Record));
  const std::string big(64 << 20, 'n');
  for (int round = 0; round < 5; ++round) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (;;) (void)write_atomic(target, big, Durability::Record);
    }
    usleep(20000 + round * 15000);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    auto text = read_text(target);
    EXPECT_TRUE(text == old_text || text == big) << "size " << text.size();
  }
}

TEST(LossyUtf8, ReplacesEachMaximalInvalidSequence) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},            // truncated 3-byte form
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
  std::string big(262144 * 2 + 17, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31);
  testing::write_text(t / "big", big);
  EXPECT_EQ(*sha1_file(t / "big"), sha1_hex(big));
  auto missing = sha1_file(t / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display().rfind("File error: ", 0), 0u);
}

}  // namespace
}  // namespace quarn
