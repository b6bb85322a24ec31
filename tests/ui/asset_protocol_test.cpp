/*
 * Checks how local files are served under asset URLs: which paths a grant covers, how a path is
 * written into a URL, which byte range is answered and how the body is read. Most tests build a
 * Folders tree and ask through get, which goes from path to URL and back, so encoding and decoding
 * are both exercised on the way. Bodies are compared through body_of. A sparse 3 GiB file stands
 * in for a large video and would show a body that is loaded whole.
 */
#include "ui/asset_protocol.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_text;

// Asks for a file the way a page would, less the scheme and host, which serve_asset_file doesn't
// take: /data/a.png is handed over as /%2Fdata%2Fa.png.
SchemeResponse get(const AssetScope& scope, const fs::path& file,
                   std::optional<std::string_view> range = std::nullopt) {
  std::string url = asset_url_of(file);
  return serve_asset_file(scope, url.substr(std::string("asset://localhost").size()), range);
}

// The whole body, pulled as a peer pulls it.
std::string body_of(const SchemeResponse& r) {
  // A response holds its body either as text or as a file still to be read.
  if (!r.file) return r.body;
  std::string out, slice(FileBody::kSlice, '\0');
  // A read of zero bytes is the end of the body, while a failed read ends the loop and gives the
  // marker text, which no test expects and so fails the comparison.
  while (auto n = r.file->read(slice.data(), slice.size())) {
    if (*n == 0) return out;
    out.append(slice.data(), *n);
  }
  return "(short read)";
}

// A granted folder and one beside it that isn't. tmp must stay the first member: the two paths are
// built from it, and members are set up in the order they are declared.
struct Folders {
  TempDir tmp;
  fs::path granted = tmp / "data";
  fs::path outside = tmp / "outside";
  AssetScope scope;
  Folders() {
    fs::create_directories(granted / "sub");
    fs::create_directories(outside);
    // The blank and the brackets in the name make sure that plain requests depend on the URL
    // encoding too.
    write_text(granted / "sub" / "cover [1].png", "0123456789");
    write_text(outside / "secret.txt", "secret");
    scope.allow(granted);
  }
};

TEST(AssetScheme, ServesGrantedFilesAndRefusesTheRest) {
  Folders f;
  // One link leads out of the granted folder and one stays inside: the scope has to judge where a
  // link ends, not where it lies.
  fs::create_symlink(f.outside / "secret.txt", f.granted / "escape.png");
  fs::create_symlink(f.granted / "sub" / "cover [1].png", f.granted / "alias.png");
  // data2 begins with the same text as the granted data, so comparing paths as bare strings would
  // let it through.
  fs::create_directories(f.tmp / "data2");
  write_text(f.tmp / "data2" / "x.png", "sibling");

  auto served = get(f.scope, f.granted / "sub" / "cover [1].png");
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(body_of(served), "0123456789");
  EXPECT_EQ(served.content_type, "image/png");

  EXPECT_EQ(get(f.scope, f.granted / "alias.png").status, 200);  // a link that stays inside
  EXPECT_EQ(get(f.scope, f.outside / "secret.txt").status, 403);
  EXPECT_EQ(get(f.scope, f.granted / "escape.png").status, 403);
  EXPECT_EQ(get(f.scope, f.granted / ".." / "outside" / "secret.txt").status, 403);
  EXPECT_EQ(get(f.scope, f.tmp / "data2" / "x.png").status, 403);  // whole components only
  // Inside the grant, a path with nothing to serve is 404 rather than 403, and a folder counts as
  // such.
  EXPECT_EQ(get(f.scope, f.granted / "missing.png").status, 404);
  EXPECT_EQ(get(f.scope, f.granted / "sub").status, 404);
}

TEST(AssetScheme, AFolderGrantedBeforeItExistsOrThroughALinkServesWhatItHoldsLater) {
  Folders f;
  fs::create_directories(f.tmp / "real");
  fs::create_symlink(f.tmp / "real", f.tmp / "link");
  // Both grants come before the files they cover, and later doesn't even exist yet, so a grant
  // can't rest on what the folder was when it was given.
  f.scope.allow(f.tmp / "link");
  f.scope.allow(f.tmp / "later");
  write_text(f.tmp / "real" / "a.png", "a");
  fs::create_directories(f.tmp / "later");
  write_text(f.tmp / "later" / "b.png", "b");
  EXPECT_EQ(get(f.scope, f.tmp / "link" / "a.png").status, 200);
  EXPECT_EQ(get(f.scope, f.tmp / "later" / "b.png").status, 200);
}

TEST(AssetScheme, TheUrlCarriesTheEncodedAbsolutePath) {
  // The slashes are encoded as well, which makes the whole path a single segment, and a percent
  // sign in a name becomes %25.
  EXPECT_EQ(asset_url_of("/home/me/a b#%.png"), "asset://localhost/%2Fhome%2Fme%2Fa%20b%23%25.png");
  EXPECT_EQ(asset_file_of("/%2Fhome%2Fme%2Fa%20b%23%25.png"), fs::path("/home/me/a b#%.png"));
  // A path with plain slashes is read too. Nothing after the first slash gives no path, and
  // neither does an encoded NUL byte, which would end the name early in system calls.
  EXPECT_EQ(asset_file_of("/home/me/a.png"), fs::path("/home/me/a.png"));
  EXPECT_EQ(asset_file_of("/"), std::nullopt);
  EXPECT_EQ(asset_file_of("/%2Fa%00b"), std::nullopt);
}

TEST(AssetScheme, RangeRequestsGetTheirSlice) {
  Folders f;
  const fs::path file = f.granted / "sub" / "cover [1].png";
  // Both ends of a range count: 2-5 is four bytes, and the 10 after the slash is the size of the
  // file.
  auto part = get(f.scope, file, "bytes=2-5");
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(body_of(part), "2345");
  ASSERT_NE(part.header("Content-Range"), nullptr);
  EXPECT_EQ(*part.header("Content-Range"), "bytes 2-5/10");

  // The last byte of the file is 9, so a range from 10 has nothing to give; the reply then names
  // the size alone. The header is found in lower case as well.
  auto none = get(f.scope, file, "bytes=10-");
  EXPECT_EQ(none.status, 416);
  EXPECT_EQ(*none.header("content-range"), "bytes */10");
  // A unit other than bytes is ignored and the whole file is sent.
  EXPECT_EQ(get(f.scope, file, "items=1-2").status, 200);
}

TEST(AssetScheme, AHugeFileIsAnsweredWithTheSameHeadersAndReadInBoundedSlices) {
  Folders f;
  const fs::path clip = f.granted / "clip.mp4";
  constexpr std::uint64_t kSize = 3ull << 30;  // sparse: no disk, and no memory if streamed
  write_text(clip, "");
  // The hole is made four bytes short and the appended TAIL fills it up to exactly kSize,
  // 3221225472 bytes.
  fs::resize_file(clip, kSize - 4);
  std::ofstream(clip, std::ios::binary | std::ios::app) << "TAIL";
  struct Case {
    std::optional<std::string_view> range;
    int status;
    std::optional<std::string> content_range;
    std::uint64_t length;
  };
  // An end beyond the file is pulled back to its last byte, 3221225471. A range with both ends
  // given is served in full, but an open one is cut to 8 MiB, so it ends at 8388607.
  const Case cases[] = {
      {std::nullopt, 200, std::nullopt, kSize},
      {"bytes=0-999999999999", 206, "bytes 0-3221225471/3221225472", kSize},
      {"bytes=1-3221225470", 206, "bytes 1-3221225470/3221225472", kSize - 2},
      {"bytes=0-", 206, "bytes 0-8388607/3221225472", 8u << 20},
  };
  // Room for four slices, so that a read giving back one slice shows a limit set by the file body
  // and not by the buffer.
  std::vector<char> buffer(4 * FileBody::kSlice);
  for (const auto& c : cases) {
    const std::string name(c.range.value_or("no range"));
    auto r = get(f.scope, clip, c.range);
    EXPECT_EQ(r.status, c.status) << name;
    EXPECT_EQ(r.content_type, "video/mp4") << name;
    const std::string* range = r.header("Content-Range");
    EXPECT_EQ(range ? std::optional<std::string>(*range) : std::nullopt, c.content_range) << name;
    EXPECT_EQ(r.content_length(), c.length) << name;
    EXPECT_TRUE(r.body.empty()) << name;
    ASSERT_NE(r.file, nullptr) << name;
    for (int i = 0; i < 4; ++i) {
      auto n = r.file->read(buffer.data(), buffer.size());
      ASSERT_TRUE(n) << name;
      EXPECT_EQ(*n, FileBody::kSlice) << name;
    }
  }
  // The last six bytes are two zeros from the hole and the tail. The length is passed along
  // because the literal starts with a NUL.
  EXPECT_EQ(body_of(get(f.scope, clip, "bytes=-6")), std::string("\0\0TAIL", 6));

  // A file cut short after the answer was given fails the read, not the peer.
  auto cut = get(f.scope, f.granted / "sub" / "cover [1].png");
  fs::resize_file(f.granted / "sub" / "cover [1].png", 4);
  auto n = cut.file->read(buffer.data(), buffer.size());
  ASSERT_FALSE(n);
  EXPECT_NE(n.error().display().find("short read of"), std::string::npos);
}

TEST(AssetScheme, RangeHeaderForms) {
  struct Case {
    const char* header;
    RangeAsk::Kind kind;
    std::uint64_t first, length;
  };
  // All against a size of 100. From 10 there are 90 bytes left, which the cap cuts to 40; 95-500
  // keeps the last 5; -10 starts at 90; -500 asks for more than there is and gets all 100, as the
  // cap is for open ranges. A start at the size or a suffix of 0 can't be met, while reversed,
  // listed or malformed ranges count as no range at all.
  const Case cases[] = {
      {"bytes=0-", RangeAsk::Part, 0, 100},
      {"bytes=10-", RangeAsk::Part, 10, 40},  // cap 40
      {"bytes=5-9", RangeAsk::Part, 5, 5},
      {"bytes=95-500", RangeAsk::Part, 95, 5},
      {"bytes=-10", RangeAsk::Part, 90, 10},
      {"bytes=-500", RangeAsk::Part, 0, 100},
      {"bytes=100-", RangeAsk::Unsatisfiable, 0, 0},
      {"bytes=-0", RangeAsk::Unsatisfiable, 0, 0},
      {"bytes=9-5", RangeAsk::Whole, 0, 0},
      {"bytes=0-1,4-5", RangeAsk::Whole, 0, 0},
      {"bytes=x-", RangeAsk::Whole, 0, 0},
      {"bytes 0-1", RangeAsk::Whole, 0, 0},
  };
  for (const auto& c : cases) {
    // The first case gets a cap above the size, to show an open range that isn't cut.
    const std::uint64_t cap = std::string_view(c.header) == "bytes=0-" ? 1000 : 40;
    RangeAsk r = parse_range(c.header, 100, cap);
    EXPECT_EQ(r.kind, c.kind) << c.header;
    // first and length say something only for a part; the zeros in the other rows are filler.
    if (c.kind == RangeAsk::Part) {
      EXPECT_EQ(r.first, c.first) << c.header;
      EXPECT_EQ(r.length, c.length) << c.header;
    }
  }
}

}  // namespace
}  // namespace quarn
