/*
 * Checks reading of zip archives by writing bytes into a temporary directory and opening the file
 * with open_archive. The cases cover lookup by name and index, size caps, streaming in slices, and
 * the error kind a failure carries. open_zip serves the tests that need a working reader, and
 * with_wrong_crc spoils a good archive for the checksum case.
 */
#include "archive/zip_reader.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/archive_files.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_entries.hpp"

namespace quarn {
namespace {

using testing::make_zip;
using testing::TempDir;
using testing::write_text;

// Each call writes the same a.zip, so a test that needs two archives gives each its own TempDir.
ZipReader open_zip(const TempDir& dir, const std::string& bytes) {
  write_text(dir / "a.zip", bytes);
  auto zip = open_archive(dir / "a.zip");
  EXPECT_TRUE(zip) << zip.error().display();
  return std::move(*zip);
}

// Sets the CRC-32 of the archive's first entry in its local header and its
// directory record, so that reading the entry to its end fails the check.
std::string with_wrong_crc(std::string zip) {
  // XOR with a nonzero value changes the byte whatever it held; a fixed value could happen to
  // equal it.
  const auto put = [&zip](std::size_t at) { zip[at] = static_cast<char>(zip[at] ^ 0x5a); };
  put(14);
  // Both copies get the same XOR, so equal checksums stay equal and the two headers do not
  // contradict each other.
  put(zip.find("PK\x01\x02") + 16);
  return zip;
}

TEST(ZipReader, MissingFileIsAFileErrorAndOtherBytesAnArchiveError) {
  TempDir dir;
  auto missing = open_archive(dir / "none.zip");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is(ErrorKind::Io));
  EXPECT_EQ(missing.error().display(), "File error: No such file or directory (os error 2)");

  write_text(dir / "text.zip", "this is not an archive, only some text");
  auto text = open_archive(dir / "text.zip");
  ASSERT_FALSE(text);
  EXPECT_TRUE(text.error().is(ErrorKind::Zip));
  EXPECT_EQ(text.error().display(), "Archive error: Not a zip archive");
}

TEST(ZipReader, FindsEntriesByTheirExactName) {
  TempDir dir;
  auto zip = open_zip(dir, make_zip({{"dir/", ""}, {"dir/Name.txt", "N"}, {"other", "O"}}));
  ASSERT_EQ(zip.count(), 3u);
  for (std::uint64_t i = 0; i < zip.count(); ++i) {
    auto name = zip.name(i);
    ASSERT_TRUE(name);
    EXPECT_EQ(zip.find(*name), i) << *name;
  }
  EXPECT_EQ(zip.read("dir/Name.txt"), "N");
  EXPECT_EQ(zip.read("dir/"), "");
  // Near misses: other case, a leading slash, the bare file name, a missing final slash, a prefix,
  // a trailing space and the empty name.
  for (const char* near :
       {"dir/name.txt", "DIR/Name.txt", "/dir/Name.txt", "Name.txt", "dir", "othe", "other ", ""})
    EXPECT_FALSE(zip.find(near)) << near;
  // Length 7 keeps the NUL and the x in the view; a lookup that stopped at the NUL would match
  // "other".
  EXPECT_FALSE(zip.find(std::string_view("other\0x", 7)));
  EXPECT_FALSE(zip.name(3));
}

TEST(ZipReader, ReadsWholeEntriesUpToTheCap) {
  TempDir dir;
  const std::string big(300'000, 'b');
  auto zip = open_zip(dir, make_zip({{"big", big}, {"small", "abc"}}));
  EXPECT_EQ(zip.read("big"), big);
  EXPECT_EQ(zip.read("big", big.size()), big);
  // The cap is inclusive: 300,000 bytes pass a cap of 300,000, but 299,999 makes the read fail
  // instead of cutting the content short.
  EXPECT_FALSE(zip.read("big", big.size() - 1));
  EXPECT_EQ(zip.read("small", 3), "abc");
  EXPECT_FALSE(zip.read("small", 2));
  EXPECT_FALSE(zip.read("none"));
  EXPECT_EQ(zip.read_at(1), "abc");
  EXPECT_FALSE(zip.read_at(2));
}

TEST(ZipReader, StreamsSlicesAndReportsAFailedCheckAsAFileError) {
  TempDir dir;
  const std::string big(200'000, 's');
  auto zip = open_zip(dir, make_zip({{"big", big}}));
  std::string got;
  int slices = 0;
  ASSERT_TRUE(zip.stream_at(0, [&](std::string_view s) -> Status {
    got += s;
    ++slices;
    return ok();
  }));
  EXPECT_EQ(got, big);
  // The content must arrive in more than one call, so the callback has to append.
  EXPECT_GT(slices, 1);

  // A failure returned by the callback ends the stream and comes back as its own error.
  auto stopped =
      zip.stream_at(0, [](std::string_view) -> Status { return fail(Error::io("full")); });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().display(), "File error: full");

  TempDir bad_dir;
  auto bad = open_zip(bad_dir, with_wrong_crc(make_zip({{"e", std::string(5000, 'e')}})));
  EXPECT_FALSE(bad.read("e"));
  // This callback accepts every slice, so the failure can only come from the reader.
  auto streamed = bad.stream_at(0, [](std::string_view) { return ok(); });
  ASSERT_FALSE(streamed);
  EXPECT_TRUE(streamed.error().is(ErrorKind::Io)) << streamed.error().display();
  EXPECT_TRUE(bad.stream_at(7, [](std::string_view) { return ok(); }).error().is(ErrorKind::Zip));
}

}  // namespace
}  // namespace quarn
