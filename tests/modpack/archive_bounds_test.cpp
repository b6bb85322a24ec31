// Packs whose archive states less than it holds: an override far larger than
// the disk has room for, several directory records sharing one stream, and
// an entry that inflates past its stated size. Each is refused before it
// writes more than it states, and an install of it leaves nothing behind.

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "archive/zip_reader.hpp"
#include "commands/contexts.hpp"
#include "modpack/install.hpp"
#include "modpack/overrides.hpp"
#include "platform/archive_files.hpp"
#include "state/app_state.hpp"
#include "support/hostile_zip.hpp"
#include "support/mrpack_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/test_state.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::deflated_zeros;
using testing::RawEntryData;
using testing::RawRecord;
using testing::TempDir;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// A pack of the builder's index and the given entries after it.
std::string hostile_pack(std::vector<RawEntryData> data, std::vector<RawRecord> records) {
  data.insert(data.begin(), testing::stored_data(testing::MrpackBuilder().text()));
  for (RawRecord& r : records) ++r.data;
  records.insert(records.begin(), RawRecord{"modrinth.index.json", 0});
  return testing::raw_zip(data, records);
}

RawEntryData stated_as(RawEntryData d, std::uint64_t size) {
  d.size = size;
  return d;
}

std::set<std::string> files_under(const fs::path& root) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    out.insert(fs::relative(e.path(), root).generic_string());
  return out;
}

struct HostileArchive {
  const char* name;
  std::function<std::string()> bytes;
  // What refuses it: opening the archive, the room check against 512 MiB
  // free, or the extraction.
  std::string message;
};

TEST(ArchiveBounds, EntriesAreHeldToWhatTheArchiveStates) {
  const HostileArchive cases[] = {
      {"a GiB of zeros in one override",
       [] {
         return hostile_pack({deflated_zeros(1024 * kMiB)}, {{"overrides/zeros.bin", 0}});
       },
       "This modpack's files need 1024 MiB, more than the 512 MiB free on the disk."},
      {"three records of one stream",
       [] {
         return hostile_pack(
             {deflated_zeros(kMiB)},
             {{"overrides/a.bin", 0}, {"overrides/b.bin", 0}, {"overrides/c.bin", 0}});
       },
       "Archive error: Entries of the archive overlap"},
      {"1000 bytes stated, 50 MiB inside",
       [] {
         return hostile_pack({stated_as(deflated_zeros(50 * kMiB), 1000)},
                             {{"overrides/small.bin", 0}});
       },
       "Archive error: overrides/small.bin holds more than the 1000 bytes it states"},
  };
  for (const HostileArchive& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path archive = dir / "pack.mrpack";
    const std::string bytes = c.bytes();
    EXPECT_LT(bytes.size(), 2 * kMiB);
    testing::write_text(archive, bytes);
    const fs::path game = dir / "game";
    fs::create_directories(game);

    auto refusal = [&]() -> Status {
      auto zip = TRY(open_archive(archive));
      TRY(check_overrides_fit(zip, 512 * kMiB));
      return extract_overrides(zip, game);
    }();
    ASSERT_FALSE(refusal);
    EXPECT_EQ(refusal.error().display(), c.message);
    EXPECT_EQ(files_under(game), std::set<std::string>{});
  }
}

// The room check comes before anything is fetched or written: a pack whose
// override states more than any disk holds is refused by the install with
// its sentence, and the two archives that break their statements are
// refused by it too; none leaves anything in the data folder.
TEST(ArchiveBounds, AnInstallOfAHostilePackLeavesNothing) {
  testing::TestApp app;
  fs::create_directories(app.state->data_dir / "instances");
  const struct {
    const char* name;
    std::string bytes;
    std::string message_start;
  } cases[] = {
      {"an override stating a PiB",
       hostile_pack({stated_as(testing::stored_data("small"), std::uint64_t{1} << 50)},
                    {{"overrides/huge.bin", 0}}),
       "This modpack's files need 1073741824 MiB, more than the "},
      {"three records of one stream",
       hostile_pack({deflated_zeros(kMiB)}, {{"overrides/a.bin", 0}, {"overrides/b.bin", 0}}),
       "Archive error: Entries of the archive overlap"},
      {"1000 bytes stated, 50 MiB inside",
       hostile_pack({stated_as(deflated_zeros(50 * kMiB), 1000)}, {{"overrides/small.bin", 0}}),
       "Archive error: overrides/small.bin holds more than the 1000 bytes it states"},
  };
  TempDir packs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = packs / "pack.mrpack";
    testing::write_text(file, c.bytes);
    const auto before = files_under(app.state->data_dir);
    auto reply =
        import_modpack_file(installer(*app.state), app.state->running_games, file.string());
    ASSERT_FALSE(reply);
    EXPECT_TRUE(reply.error().display().starts_with(c.message_start)) << reply.error().display();
    EXPECT_EQ(files_under(app.state->data_dir), before);
  }
}

}  // namespace
}  // namespace quarn
