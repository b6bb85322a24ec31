#include "instances/logs.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_text;

void set_mtime(const fs::path& p, std::int64_t sec) {
  timespec times[2] = {{sec, 0}, {sec, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

std::string gzip(std::string_view data) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, data.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Distinct bytes everywhere, so a tail from the wrong place shows.
std::string numbered(std::size_t n) {
  std::string s;
  s.reserve(n + 16);
  for (std::size_t k = 0; s.size() < n; ++k) s += std::to_string(k) + "\n";
  s.resize(n);
  return s;
}

TEST(Logs, ListsRegularLogFilesCrashReportsFirstOnTies) {
  TempDir t;
  fs::path game = t / "game";
  write_text(game / "logs/latest.log", "abc");
  write_text(game / "logs/2024-05-01-1.log.gz", "x");
  write_text(game / "crash-reports/crash-1.txt", "boom");
  write_text(game / "logs/UPPER.LOG", "x");
  write_text(game / "logs/only.gz", "x");
  fs::create_directories(game / "logs/folder.log");
  fs::create_symlink(game / "logs/latest.log", game / "logs/link.log");
  set_mtime(game / "logs/latest.log", 500);
  set_mtime(game / "crash-reports/crash-1.txt", 500);
  set_mtime(game / "logs/2024-05-01-1.log.gz", 100);

  auto logs = list_log_entries(game);
  ASSERT_EQ(logs.size(), 3u);
  EXPECT_EQ(logs[0].name, "crash-1.txt");
  EXPECT_EQ(logs[0].kind, "crash");
  EXPECT_EQ(logs[0].modified, 500000);
  EXPECT_EQ(logs[0].size, 4u);
  EXPECT_EQ(logs[1].name, "latest.log");
  EXPECT_EQ(logs[2].name, "2024-05-01-1.log.gz");
  std::string out;
  write_log_entries({logs[0]}, out);
  EXPECT_EQ(out, R"([{"name":"crash-1.txt","kind":"crash","modified":500000,"size":4}])");
  EXPECT_TRUE(list_log_entries(t / "never-ran").empty());
}

TEST(Logs, PlainFileNames) {
  for (const char* bad : {"", ".", "..", "a..b.log", "a/b.log", "a\\b.log"})
    EXPECT_FALSE(is_plain_file_name(bad)) << bad;
  EXPECT_TRUE(is_plain_file_name("latest.log"));
}

TEST(Logs, TailOfLargePlainAndGzipLogs) {
  TempDir t;
  const std::string big = numbered(2'000'000);
  write_text(t / "big.log", big);
  write_text(t / "big.log.gz", gzip(big));
  const std::string exact = numbered(kLogTailBytes);
  write_text(t / "exact.log", exact);

  auto plain = read_log_tail(t / "big.log", false);
  ASSERT_TRUE(plain) << plain.error().display();
  EXPECT_EQ(*plain, big.substr(big.size() - kLogTailBytes));
  auto gz = read_log_tail(t / "big.log.gz", true);
  ASSERT_TRUE(gz) << gz.error().display();
  EXPECT_EQ(*gz, *plain);
  EXPECT_EQ(*read_log_tail(t / "exact.log", false), exact);
  // Small limits exercise the ring buffer's wrap-around.
  EXPECT_EQ(*read_log_tail(t / "big.log.gz", true, 7), big.substr(big.size() - 7));
}

TEST(Logs, TailIsTextWithReplacementCharacters) {
  TempDir t;
  write_text(t / "a.log",
             "\xC3\xA9"
             "abc\xFF");
  // The tail starts inside the "é".
  EXPECT_EQ(*read_log_tail(t / "a.log", false, 5),
            "\xEF\xBF\xBD"
            "abc\xEF\xBF\xBD");
}

TEST(Logs, RefusesNotGzipLinksAndSpecialFiles) {
  TempDir t;
  write_text(t / "plain.log.gz", "this is not gzip");
  auto not_gzip = read_log_tail(t / "plain.log.gz", true);
  ASSERT_FALSE(not_gzip);
  EXPECT_TRUE(not_gzip.error().is(ErrorKind::Io));
  std::string cut = gzip(numbered(10000));
  write_text(t / "cut.log.gz", cut.substr(0, cut.size() / 2));
  EXPECT_FALSE(read_log_tail(t / "cut.log.gz", true));

  write_text(t / "secret", "secret");
  fs::create_symlink(t / "secret", t / "x.log");
  auto link = read_log_tail(t / "x.log", false);
  ASSERT_FALSE(link);
  EXPECT_TRUE(link.error().is(ErrorKind::Io));
  ASSERT_EQ(::mkfifo((t / "pipe.log").c_str(), 0644), 0);
  EXPECT_FALSE(read_log_tail(t / "pipe.log", false));
  EXPECT_FALSE(read_log_tail(t / "missing.log", false));
}

}  // namespace
}  // namespace quarn
