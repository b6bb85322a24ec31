// What packs say of themselves: titles, pack.mcmeta and pack.png from
// folders and archives, text components, and pack formats.

#include "packs/pack_meta.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "archive/zip_reader.hpp"
#include "commands/contexts.hpp"
#include "instances/record.hpp"
#include "packs/pack_format.hpp"
#include "packs/resource_packs.hpp"
#include "packs/text_component.hpp"
#include "support/temp_dir.hpp"
#include "support/test_state.hpp"
#include "support/zip_entries.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::make_zip;
using testing::TempDir;
using testing::TestApp;
using testing::write_text;

// The UTF-8 form of the byte order mark U+FEFF, which some editors put at the start of a text
// file.
const std::string kBom = "\xEF\xBB\xBF";

// Endings are removed one after another until the name no longer ends in ".zip", so "a.zip.ZIP"
// stops at once and stays whole. A file named just ".zip" has an empty title.
TEST(PackTitle, DropsEveryTrailingZipCaseSensitively) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.zip.zip", "a"}, {"Pack.ZIP", "Pack.ZIP"},   {"Folder", "Folder"},
      {".zip", ""},       {"a.zip.ZIP", "a.zip.ZIP"}, {"Fancy Pack.zip", "Fancy Pack"},
  };
  for (const auto& [name, title] : cases) EXPECT_EQ(pack_title(name), title) << name;
}

// A folder counts as a pack under any name, while a file needs the .zip ending, in any mix of
// case.
TEST(PackEntry, FoldersWhateverTheirNameAndZipFilesInAnyCase) {
  TempDir dir;
  fs::create_directories(dir / "Old.zip");
  fs::create_directories(dir / "Plain");
  write_text(dir / "Pack.ZIP", "x");
  write_text(dir / "notes.txt", "x");
  // The link must be followed to the folder behind it; as a mere link without a .zip ending it
  // would not count.
  fs::create_directory_symlink(dir / "Plain", dir / "link");
  EXPECT_TRUE(is_pack_entry(dir / "Old.zip", "Old.zip"));
  EXPECT_TRUE(is_pack_entry(dir / "Plain", "Plain"));
  EXPECT_TRUE(is_pack_entry(dir / "link", "link"));
  EXPECT_TRUE(is_pack_entry(dir / "Pack.ZIP", "Pack.ZIP"));
  EXPECT_FALSE(is_pack_entry(dir / "notes.txt", "notes.txt"));
  // Nothing at the path: the name alone decides.
  EXPECT_TRUE(is_pack_entry(dir / "gone.Zip", "gone.Zip"));
  EXPECT_FALSE(is_pack_entry(dir / "gone", "gone"));
}

// Each mark removes itself and one whole character, even a two-byte one like "é". In "§§x" the
// first mark takes the second with it, leaving "x", and a mark at the very end goes alone.
TEST(TextComponent, FormattingCodesGoWithTheCharacterAfterThem) {
  const std::pair<const char*, const char*> cases[] = {
      {"\u00a76Gold \u00a7lBold", "Gold Bold"},
      {"a\u00a7", "a"},
      {"\u00a7\u00a7x", "x"},
      {"\u00a7\u00e9t\u00e9", "t\u00e9"},  // the code's character may be any character
      {"plain", "plain"},
      {"", ""},
  };
  for (const auto& [text, plain] : cases) EXPECT_EQ(strip_formatting_codes(text), plain) << text;
}

// An object gives its "text" and then its "extra" parts in order. Only strings add anything: the
// number 5, true and a "translate" key leave no trace.
TEST(TextComponent, FlattensStringsArraysAndObjects) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"text":"§6Gold §lBold","extra":[" tail",{"text":"§r!"}]})", "Gold Bold tail!"},
      {R"(["a",{"text":"b"}])", "ab"},
      {R"(12)", ""},
      {R"(null)", ""},
      {R"({"translate":"x","extra":"y"})", "y"},
      {R"({"text":5,"extra":[true,"z"]})", "z"},
      {R"([])", ""},
  };
  for (const auto& [component, plain] : cases)
    EXPECT_EQ(text_component_plain(Value::parse(component)), plain) << component;
}

// The game must lie between pack_format and an upper bound, both included. The bound is the second
// array element or max_inclusive, and without a usable one it is pack_format itself. The lower end
// of supported_formats is ignored: with pack_format 15 and a range of 10 to 20, game 18 fits but
// 12 doesn't.
TEST(PackFormat, SupportFollowsPackFormatAndTheUpperBound) {
  struct Case {
    std::optional<std::int64_t> game;
    const char* mcmeta;  // null: none
    // Nothing means no judgement, as when the game's format or the pack's is missing. A
    // pack_format of 15.0 isn't taken as a whole number, and 9223372036854775808 is one more than
    // 64 signed bits can hold.
    std::optional<bool> supported;
  };
  const Case cases[] = {
      {15, R"({"pack":{"pack_format":15}})", true},
      {15, R"({"pack":{"pack_format":10,"supported_formats":[10,20]}})", true},
      {15, R"({"pack":{"pack_format":10,"supported_formats":[10,12]}})", false},
      {15,
       R"({"pack":{"pack_format":20,"supported_formats":{"min_inclusive":1,"max_inclusive":30}}})",
       false},
      {15, R"({"pack":{"pack_format":10,"supported_formats":15}})", false},
      {15, R"({"pack":{"supported_formats":[10,20]}})", std::nullopt},
      {std::nullopt, R"({"pack":{"pack_format":15}})", std::nullopt},
      {12,
       R"({"pack":{"pack_format":15,"supported_formats":{"min_inclusive":10,"max_inclusive":20}}})",
       false},
      {18,
       R"({"pack":{"pack_format":15,"supported_formats":{"min_inclusive":10,"max_inclusive":20}}})",
       true},
      {12, R"({"pack":{"pack_format":15,"supported_formats":[10,20]}})", false},
      {18, R"({"pack":{"pack_format":15,"supported_formats":[10,20]}})", true},
      {12, R"({"pack":{"pack_format":12}})", true},
      {13, R"({"pack":{"pack_format":12}})", false},
      {13, R"({"pack":{"pack_format":12,"supported_formats":[12]}})", false},
      {13, R"({"pack":{"pack_format":12,"supported_formats":[12,13.0]}})", false},
      {15, R"({"pack":{"pack_format":15.0}})", std::nullopt},
      {15, R"({"pack":{"pack_format":9223372036854775808}})", std::nullopt},
      {15, R"({"pack":{}})", std::nullopt},
      {15, R"({"pack":[15]})", std::nullopt},
      {15, R"({})", std::nullopt},
      {15, R"([{"pack":{"pack_format":15}}])", std::nullopt},
      {15, nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<Value> meta;
    if (c.mcmeta) meta = Value::parse(c.mcmeta);
    EXPECT_EQ(pack_supports_format(c.game, meta), c.supported)
        << (c.mcmeta ? c.mcmeta : "(none)") << " game " << c.game.value_or(-1);
  }
}

// Metadata and icon are read independently: the mark makes the folder's pack.mcmeta unreadable,
// yet its pack.png still arrives. The icon's bytes are passed on unchecked, so "PNG" will do.
TEST(PackMeta, ArchivesDropAByteOrderMarkFoldersDoNot) {
  TempDir dir;
  const std::string mcmeta = R"({"pack":{"pack_format":15,"description":"Hi"}})";
  write_text(dir / "bom.zip", make_zip({{"pack.mcmeta", kBom + mcmeta}, {"pack.png", "PNG"}}));
  write_text(dir / "folder" / "pack.mcmeta", kBom + mcmeta);
  write_text(dir / "folder" / "pack.png", "PNG");
  write_text(dir / "plain" / "pack.mcmeta", mcmeta);
  write_text(dir / "broken.zip", "not an archive");
  write_text(dir / "bad.zip", make_zip({{"pack.mcmeta", "{"}}));

  PackMeta zipped = read_pack_meta(dir / "bom.zip");
  ASSERT_TRUE(zipped.mcmeta);
  EXPECT_EQ(*zipped.mcmeta, Value::parse(mcmeta));
  EXPECT_EQ(zipped.png, "PNG");
  PackMeta folder = read_pack_meta(dir / "folder");
  EXPECT_FALSE(folder.mcmeta);
  EXPECT_EQ(folder.png, "PNG");
  PackMeta plain = read_pack_meta(dir / "plain");
  ASSERT_TRUE(plain.mcmeta);
  EXPECT_FALSE(plain.png);
  // A broken archive, broken JSON and a missing path all end the same way, with both fields empty
  // and no error to handle.
  for (const char* name : {"broken.zip", "bad.zip", "missing.zip"}) {
    PackMeta none = read_pack_meta(dir / name);
    EXPECT_FALSE(none.mcmeta) << name;
    EXPECT_FALSE(none.png) << name;
  }
}

// The cap itself is still allowed and one byte more is not. For an entry above it, the field stays
// empty rather than holding the part that would fit.
TEST(PackMeta, AnEntryAboveTheMetadataCapIsUnreadable) {
  TempDir dir;
  const std::string small = R"({"pack":{"pack_format":15}})";
  std::string big = small;
  // Padding with spaces keeps the JSON valid, so size is the one thing that can make it
  // unreadable.
  big.resize(kMetadataEntryBytes + 1, ' ');
  std::string big_png(kMetadataEntryBytes + 1, '\0');
  write_text(dir / "bomb.zip", make_zip({{"pack.mcmeta", big}, {"pack.png", big_png}}));
  big.resize(kMetadataEntryBytes);
  big_png.resize(kMetadataEntryBytes);
  write_text(dir / "edge.zip", make_zip({{"pack.mcmeta", big}, {"pack.png", big_png}}));

  PackMeta bomb = read_pack_meta(dir / "bomb.zip");
  EXPECT_FALSE(bomb.mcmeta);
  EXPECT_FALSE(bomb.png);
  PackMeta edge = read_pack_meta(dir / "edge.zip");
  EXPECT_TRUE(edge.mcmeta);
  EXPECT_TRUE(edge.png);
}

// Opening a FIFO for reading waits until someone opens it for writing, so a reader that trusted
// the .zip name would hang. The read therefore runs on its own thread, and the test gives it ten
// seconds.
TEST(PackMeta, AFifoNamedLikeAnArchiveIsNotOpened) {
  TempDir dir;
  const fs::path fifo = dir / "x.zip";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // Shared with the thread, which is detached and may outlive this function. The lambda also
  // copies the path, so it refers to nothing on the test's stack.
  auto done = std::make_shared<std::promise<PackMeta>>();
  auto result = done->get_future();
  std::thread([done, fifo] { done->set_value(read_pack_meta(fifo)); }).detach();
  if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Let the blocked open go before failing, so the test ends.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    // With O_NONBLOCK this open fails instead of waiting if no reader is there. Closing at once
    // gives the waiting reader an end of file.
    if (fd >= 0) ::close(fd);
    // The reader has to finish before the test returns and its temporary folder is removed.
    result.wait();
    FAIL() << "reading a FIFO's pack metadata waited for a writer";
  }
  PackMeta meta = result.get();
  EXPECT_FALSE(meta.mcmeta);
  EXPECT_FALSE(meta.png);
}

// Each test writes a version jar and asks for the pack format of an instance on that version. The
// instance is built in memory and passed in directly, so it needn't be saved first.
class GamePackFormat : public ::testing::Test {
 protected:
  TestApp app{false};
  std::optional<std::int64_t> of(const std::string& version) {
    Instance i = instance_default();
    i.id = "a";
    i.game_version = version;
    return game_pack_format(folders(*app.state), i);
  }
  // Jars sit in a folder of their own name: "1.21.5" goes to versions/1.21.5/1.21.5.jar.
  void jar(const std::string& version, const std::string& version_json) {
    write_text(app.state->data_dir / "versions" / version / (version + ".jar"),
               make_zip({{"version.json", version_json}}));
  }
};

// The version is a plain whole number or an object, in which "resource" comes before
// "resource_major". With 5 and 6 the answer is 5, but a "resource" of 1.5 isn't whole, so 7 is
// taken from the other key. The text "15" is not converted.
TEST_F(GamePackFormat, ReadsEveryFormOfPackVersion) {
  struct Case {
    const char* version;
    const char* version_json;
    std::optional<std::int64_t> format;
  };
  const Case cases[] = {
      {"1.20.1", R"({"id":"1.20.1","pack_version":15})", 15},
      {"1.21.5", R"({"pack_version":{"resource":55,"data":71}})", 55},
      {"25w01a", R"({"pack_version":{"resource_major":60,"resource_minor":1}})", 60},
      {"both", R"({"pack_version":{"resource":5,"resource_major":6}})", 5},
      {"frac", R"({"pack_version":15.5})", std::nullopt},
      {"resfrac", R"({"pack_version":{"resource":1.5,"resource_major":7}})", 7},
      {"text", R"({"pack_version":"15"})", std::nullopt},
      {"none", R"({"id":"none"})", std::nullopt},
      {"broken", R"({"pack_version":)", std::nullopt},
  };
  for (const Case& c : cases) {
    jar(c.version, c.version_json);
    EXPECT_EQ(of(c.version), c.format) << c.version;
  }
  // Asking for a version that was not installed is no error; its format is just unknown.
  EXPECT_EQ(of("1.19"), std::nullopt);  // no jar
}

TEST_F(GamePackFormat, AVersionThatIsNoPlainNameReadsNothing) {
  // A jar that a climbing version text would reach.
  write_text(app.state->data_dir / "x.jar", make_zip({{"version.json", R"({"pack_version":1})"}}));
  // The folder has to exist for the climb to work: "../x" would give versions/../x/../x.jar, which
  // passes through this folder and ends at the x.jar written above.
  fs::create_directories(app.state->data_dir / "x");
  write_text(app.state->data_dir / "versions" / "x" / "x.jar",
             make_zip({{"version.json", R"({"pack_version":1})"}}));
  // The plain name finds its jar, so the next result comes from the "../" and not from a missing
  // file.
  EXPECT_EQ(of("x"), 1);
  EXPECT_EQ(of("../x"), std::nullopt);
  EXPECT_EQ(of(""), std::nullopt);
}

// Rows with an order come first, by that number, and the others follow by lower-cased title. A and
// B are enabled here and so stand before "ab".
TEST(PackRows, EnabledRowsFirstThenLowerCasedTitles) {
  auto row = [](const char* title, std::optional<std::uint64_t> order) {
    ResourcePackRow r;
    r.title = title;
    r.file_name = title;
    r.order = order;
    return r;
  };
  std::vector<ResourcePackRow> rows{
      row("Gamma", std::nullopt),
      row("B", 1),
      row("beta", std::nullopt),
      row("\u00c9clair", std::nullopt),
      row("A", 0),
      row("ab", std::nullopt),
      row("Beta", std::nullopt),
      row("\u00e9b", std::nullopt),
  };
  // A stable sort, because the comparison treats titles that differ in case alone as equal and
  // leaves their order to the input.
  std::stable_sort(rows.begin(), rows.end(), compare_pack_rows);
  std::vector<std::string> titles;
  for (const auto& r : rows) titles.push_back(r.title);
  // "beta" and "Beta" are equal lower-cased and keep their order; "É" lowers to
  // "é", whose bytes sort after every ASCII letter.
  EXPECT_EQ(titles, (std::vector<std::string>{"A", "B", "ab", "beta", "Beta", "Gamma", "\u00e9b",
                                              "\u00c9clair"}));
}

}  // namespace
}  // namespace quarn
