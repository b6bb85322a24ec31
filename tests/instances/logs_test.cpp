/*
 * Checks how a game folder's logs and crash reports are listed and how the last bytes of one file
 * are read as text, plain or gzip. The tests use real files in a temporary folder and build their
 * gzip data with zlib, so the expected tail is known byte for byte. Links, pipes, broken gzip data
 * and files past the size cap must end in an error or be left out of the list.
 */
#include "instances/logs.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>

#include "support/file_stamps.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::set_mtime;
using testing::TempDir;
using testing::write_text;

std::string gzip(std::string_view data) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
  // format.
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound gives the largest possible output, so one call with Z_FINISH can complete the
  // stream. With too little room deflate would not return Z_STREAM_END. The spare bytes are cut
  // off below by total_out.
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
  // The last number may be cut to reach the exact length: n = 5 builds "0\n1\n2\n" and keeps
  // "0\n1\n2".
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
  // None of the next four entries may be listed: the suffix match is case-sensitive, ".gz" alone
  // is not enough, and folders and symbolic links are not regular files even when their names end
  // in ".log".
  write_text(game / "logs/UPPER.LOG", "x");
  write_text(game / "logs/only.gz", "x");
  fs::create_directories(game / "logs/folder.log");
  fs::create_symlink(game / "logs/latest.log", game / "logs/link.log");
  // Equal times force the tie that the crash report must win. Times are set in seconds and
  // reported in milliseconds, so 500 becomes 500000.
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
  EXPECT_EQ(json::text_of(std::vector{logs[0]}),
            R"([{"name":"crash-1.txt","kind":"crash","modified":500000,"size":4}])");
  EXPECT_TRUE(list_log_entries(t / "never-ran").empty());
}

TEST(Logs, PlainFileNames) {
  // Two dots in a row are refused even inside a name such as "a..b.log", and a backslash is
  // refused like a slash.
  for (const char* bad : {"", ".", "..", "a..b.log", "a/b.log", "a\\b.log"})
    EXPECT_FALSE(is_plain_file_name(bad)) << bad;
  EXPECT_TRUE(is_plain_file_name("latest.log"));
}

TEST(Logs, TailOfLargePlainAndGzipLogs) {
  TempDir t;
  const std::string big = numbered(2'000'000);
  write_text(t / "big.log", big);
  write_text(t / "big.log.gz", gzip(big));
  // Exactly as long as the limit, so the whole text must come back with no byte lost at the front.
  const std::string exact = numbered(kLogTailBytes);
  write_text(t / "exact.log", exact);

  // The last argument says whether to inflate. Both forms of the same text must give the same
  // tail, so the limit applies to the inflated bytes and not to the compressed ones.
  auto plain = read_log_tail(t.path(), "big.log", false);
  ASSERT_TRUE(plain) << plain.error().display();
  EXPECT_EQ(*plain, big.substr(big.size() - kLogTailBytes));
  auto gz = read_log_tail(t.path(), "big.log.gz", true);
  ASSERT_TRUE(gz) << gz.error().display();
  EXPECT_EQ(*gz, *plain);
  EXPECT_EQ(*read_log_tail(t.path(), "exact.log", false), exact);
  // Small limits exercise the ring buffer's wrap-around.
  EXPECT_EQ(*read_log_tail(t.path(), "big.log.gz", true, 7), big.substr(big.size() - 7));
}

TEST(Logs, TailIsTextWithReplacementCharacters) {
  TempDir t;
  // The file has six bytes and the limit of five drops the first half of the "é". The stray second
  // half and the invalid last byte each become the three-byte replacement character, so the limit
  // counts bytes read, not bytes returned. The literal is split because a, b and c would otherwise
  // be taken as more hex digits.
  write_text(t / "a.log",
             "\xC3\xA9"
             "abc\xFF");
  // The tail starts inside the "é".
  EXPECT_EQ(*read_log_tail(t.path(), "a.log", false, 5),
            "\xEF\xBF\xBD"
            "abc\xEF\xBF\xBD");
}

TEST(Logs, RefusesNotGzipLinksAndSpecialFiles) {
  TempDir t;
  write_text(t / "plain.log.gz", "this is not gzip");
  auto not_gzip = read_log_tail(t.path(), "plain.log.gz", true);
  ASSERT_FALSE(not_gzip);
  EXPECT_TRUE(not_gzip.error().is(ErrorKind::Io));
  // Half a gzip stream inflates correctly up to the cut but never reaches its end. That has to be
  // an error, not a shortened tail.
  std::string cut = gzip(numbered(10000));
  write_text(t / "cut.log.gz", cut.substr(0, cut.size() / 2));
  EXPECT_FALSE(read_log_tail(t.path(), "cut.log.gz", true));

  write_text(t / "secret", "secret");
  // The target is an ordinary file in the same folder, so the refusal is for the link itself and
  // not for where it leads.
  fs::create_symlink(t / "secret", t / "x.log");
  auto link = read_log_tail(t.path(), "x.log", false);
  ASSERT_FALSE(link);
  EXPECT_TRUE(link.error().is(ErrorKind::Io));
  // Opening a pipe for reading normally waits for a writer. There is none here, so the test also
  // shows that the read returns.
  ASSERT_EQ(::mkfifo((t / "pipe.log").c_str(), 0644), 0);
  EXPECT_FALSE(read_log_tail(t.path(), "pipe.log", false));
  EXPECT_FALSE(read_log_tail(t.path(), "missing.log", false));
}

TEST(Logs, FoldersLinkedOutOfTheGameFolderAreNeitherListedNorRead) {
  TempDir t;
  const fs::path game = t / "game";
  write_text(t / "elsewhere/passwd.log", "secret");
  write_text(t / "elsewhere/passwd.txt", "secret");
  fs::create_directories(game);
  // Here the files are regular and only the folder above them is a link, so checking the last part
  // of the path would not be enough.
  fs::create_directory_symlink(t / "elsewhere", game / "logs");
  fs::create_directory_symlink(t / "elsewhere", game / "crash-reports");
  EXPECT_TRUE(list_log_entries(game).empty());
  for (const char* relative : {"logs/passwd.log", "crash-reports/passwd.txt"}) {
    auto read = read_log_tail(game, relative, false);
    ASSERT_FALSE(read) << relative;
    EXPECT_TRUE(read.error().is(ErrorKind::Io)) << read.error().display();
  }

  // The game folder itself may be a link: it is the player's folder.
  write_text(t / "real/logs/latest.log", "mine");
  fs::create_directory_symlink(t / "real", t / "linked-game");
  auto listed = list_log_entries(t / "linked-game");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, "latest.log");
  EXPECT_EQ(*read_log_tail(t / "linked-game", "logs/latest.log", false), "mine");
}

// Writes `inflated` zero bytes as one gzip member, streaming, so neither side
// is held in memory.
void write_gzip_of_zeros(const fs::path& file, std::uint64_t inflated) {
  std::ofstream out(file, std::ios::binary);
  z_stream z{};
  ASSERT_EQ(deflateInit2(&z, 1, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
  std::string in(1 << 20, '\0'), buf(1 << 16, '\0');
  for (std::uint64_t left = inflated;;) {
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(left, in.size()));
    left -= take;
    z.next_in = reinterpret_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(take);
    // Only the last chunk finishes the stream. For 3 MiB the first two chunks pass Z_NO_FLUSH and
    // the third passes Z_FINISH.
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int code = Z_OK;
    // A completely filled buffer means deflate may hold more output, so it is called again until
    // some room is left. Only then is the current input used up and may z.next_in be replaced.
    do {
      z.next_out = reinterpret_cast<Bytef*>(buf.data());
      z.avail_out = static_cast<uInt>(buf.size());
      code = deflate(&z, flush);
      out.write(buf.data(), static_cast<std::streamsize>(buf.size() - z.avail_out));
    } while (z.avail_out == 0);
    if (code == Z_STREAM_END) break;
  }
  deflateEnd(&z);
}

TEST(Logs, GzipPastTheReadCapStopsWithAClearError) {
  TempDir t;
  write_gzip_of_zeros(t / "bomb.log.gz", 2 * kLogReadCap);
  // Checks the fixture: the packed file is smaller than a hundredth of the cap, so its refusal can
  // only come from counting inflated bytes.
  ASSERT_LT(fs::file_size(t / "bomb.log.gz"), 2 * kLogReadCap / 200);
  write_text(t / "huge.log.gz", "");
  // One byte past the cap before inflating. Its zero bytes are not a gzip header, so the size
  // message shows that the size is checked before the content.
  fs::resize_file(t / "huge.log.gz", kLogReadCap + 1);  // sparse
  // Inflates to exactly the cap, which is still allowed.
  write_gzip_of_zeros(t / "edge.log.gz", kLogReadCap);
  for (const char* name : {"bomb.log.gz", "huge.log.gz"}) {
    auto read = read_log_tail(t.path(), name, true);
    ASSERT_FALSE(read) << name;
    EXPECT_EQ(read.error().display(), "This log is larger than 128 MB, too large to show.");
  }
  auto edge = read_log_tail(t.path(), "edge.log.gz", true, 4);
  ASSERT_TRUE(edge) << edge.error().display();
  EXPECT_EQ(*edge, std::string(4, '\0'));
}

}  // namespace
}  // namespace quarn
