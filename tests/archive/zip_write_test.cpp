// The streamed zip writer: an archive reaches its target only when finished
// whole, and a failure of an entry's own source is the one reported.

#include "archive/zip_write.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/archive_files.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_entries.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

enum class Source { Whole, BreaksOff, NeverOpens };

// `bytes`, then the end or a failure, or a failure to open at all.
ContentOpener source(std::string bytes, Source kind) {
  return [bytes = std::move(bytes), kind]() -> Result<ContentReader> {
    if (kind == Source::NeverOpens) return fail(Error::io("cannot open the source"));
    return ContentReader([bytes, kind, at = std::size_t{0}](
                             char* out, std::size_t n) mutable -> Result<std::size_t> {
      if (at == bytes.size() && kind == Source::BreaksOff)
        return fail(Error::io("the source broke off"));
      const std::size_t k = std::min(n, bytes.size() - at);
      std::memcpy(out, bytes.data() + at, k);
      at += k;
      return k;
    });
  };
}

std::vector<fs::path> listing(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path());
  return out;
}

TEST(ZipWriter, OnlyAFinishedArchiveReplacesTheTarget) {
  TempDir dir;
  const fs::path target = dir / "pack.zip";
  struct Case {
    Source second;
    const char* error;  // of finish(); none: the writer is dropped unfinished
  };
  const Case cases[] = {
      {Source::Whole, nullptr},
      {Source::NeverOpens, "File error: cannot open the source"},
      {Source::BreaksOff, "File error: the source broke off"},
  };
  for (const Case& c : cases) {
    write_text(target, "earlier");
    {
      auto zip = create_archive(target);
      ASSERT_TRUE(zip);
      ASSERT_TRUE(zip->add_text("first.txt", "first"));
      ASSERT_TRUE(zip->add_file("second.txt", source(std::string(70000, 's'), c.second), 70000));
      if (c.error) {
        auto done = zip->finish();
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error().display(), c.error);
      }
    }
    const std::string what = c.error ? c.error : "dropped";
    EXPECT_EQ(read_text(target), "earlier") << what;
    EXPECT_EQ(listing(dir.path()), std::vector<fs::path>{target}) << what;
  }

  auto zip = create_archive(target);
  ASSERT_TRUE(zip);
  ASSERT_TRUE(zip->add_text("first.txt", "first"));
  ASSERT_TRUE(zip->finish());
  auto entries = testing::read_archive(target);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].content, "first");
}

}  // namespace
}  // namespace quarn
