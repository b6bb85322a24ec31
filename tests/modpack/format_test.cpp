// The .mrpack index: its reader's edge cases, the pretty writer, the loader
// and address rules, and reading the index out of an archive.

#include "modpack/format.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "net/endpoints.hpp"
#include "platform/archive_files.hpp"
#include "support/modrinth_service.hpp"
#include "support/mrpack_fixture.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::MrpackBuilder;
using testing::TempDir;
using testing::write_text;

// A valid index around the text of its one file entry.
std::string with_file(const std::string& file) {
  return R"({"formatVersion": 1, "game": "minecraft", "versionId": "1", "name": "P", "files": [)" +
         file + R"(], "dependencies": {"minecraft": "1.20.1"}})";
}
const std::string kFile =
    R"({"path": "mods/a.jar", "hashes": {"sha1": "ab"}, "downloads": ["https://cdn.modrinth.com/a"], "fileSize": 3})";

// The index of the pack at `file`, opened as the install opens it.
Result<MrpackIndex> read_index_of(const fs::path& file) {
  auto pack = TRY(open_archive(file));
  return read_mrpack_index(pack);
}

TEST(MrpackIndexReader, DropsUnknownKeysAndReadsEveryField) {
  auto index = parse_mrpack_index(
      R"({"formatVersion": 7, "game": "minecraft", "versionId": "2.0", "name": "Pack",
          "extra": {"deep": [1, 2]},
          "files": [{"path": "mods/a.jar", "hashes": {"sha1": "ab", "sha512": "cd"},
                     "env": {"client": "required", "server": "unsupported"},
                     "downloads": ["https://x/a", "https://y/a"], "fileSize": 18446744073709551615,
                     "unknown": null}],
          "dependencies": {"minecraft": "1.20.1", "fabric-loader": "0.14.22"}})");
  ASSERT_TRUE(index) << index.error().display();
  EXPECT_EQ(index->format_version, 7u);
  EXPECT_EQ(index->game, "minecraft");
  EXPECT_EQ(index->version_id, "2.0");
  EXPECT_EQ(index->name, "Pack");
  EXPECT_FALSE(index->summary);
  ASSERT_EQ(index->files.size(), 1u);
  const MrpackFile& f = index->files[0];
  EXPECT_EQ(f.path, "mods/a.jar");
  EXPECT_EQ(f.hashes, (json::TextMap{{"sha1", "ab"}, {"sha512", "cd"}}));
  EXPECT_EQ(f.env, (json::TextMap{{"client", "required"}, {"server", "unsupported"}}));
  EXPECT_EQ(f.downloads, (std::vector<std::string>{"https://x/a", "https://y/a"}));
  EXPECT_EQ(f.file_size, UINT64_MAX);
  EXPECT_EQ(index->dependencies.size(), 2u);
}

TEST(MrpackIndexReader, NullSummaryNullEnvAndEmptyListsReadAsAbsent) {
  auto index = parse_mrpack_index(
      R"({"formatVersion": 1, "game": "minecraft", "versionId": "1", "name": "P", "summary": null,
          "files": [], "dependencies": {}})");
  ASSERT_TRUE(index) << index.error().display();
  EXPECT_FALSE(index->summary);
  EXPECT_TRUE(index->files.empty());
  EXPECT_TRUE(index->dependencies.empty());

  auto file = parse_mrpack_index(
      with_file(R"({"path": "a", "hashes": {}, "env": null, "downloads": [], "fileSize": 0})"));
  ASSERT_TRUE(file) << file.error().display();
  EXPECT_FALSE(file->files.at(0).env);
}

TEST(MrpackIndexReader, PositionalFormReadsAsTheObjectForm) {
  auto positional = parse_mrpack_index(
      R"([1, "minecraft", "1", "P", "About",
          [["mods/a.jar", {"sha1": "ab"}, null, ["https://cdn.modrinth.com/a"], 3]],
          {"minecraft": "1.20.1"}]  )");
  ASSERT_TRUE(positional) << positional.error().display();
  auto object = parse_mrpack_index(with_file(kFile));
  ASSERT_TRUE(object);
  object->summary = "About";
  EXPECT_EQ(mrpack_index_text(*positional), mrpack_index_text(*object));
}

struct Refused {
  const char* label;
  std::string text;
  std::string error;  // the whole message after "Unexpected data: "
};

void PrintTo(const Refused& c, std::ostream* os) {
  *os << c.label;
}

class MrpackIndexRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(MrpackIndexRefuses, AsJson) {
  auto index = parse_mrpack_index(GetParam().text);
  ASSERT_FALSE(index);
  EXPECT_EQ(index.error().kind(), ErrorKind::Json);
  EXPECT_EQ(index.error().detail(), GetParam().error);
}

std::string without(std::string text, const std::string& member) {
  const auto at = text.find(member);
  text.erase(at, member.size());
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MrpackIndexRefuses,
    ::testing::Values(
        Refused{"FileWithoutPath", with_file(without(kFile, R"("path": "mods/a.jar", )")),
                "missing field `path` at line 1 column 169"},
        Refused{"FileWithoutHashes", with_file(without(kFile, R"("hashes": {"sha1": "ab"}, )")),
                "missing field `hashes` at line 1 column 165"},
        Refused{"FileWithoutDownloads",
                with_file(without(kFile, R"("downloads": ["https://cdn.modrinth.com/a"], )")),
                "missing field `downloads` at line 1 column 146"},
        Refused{"FileWithoutFileSize", with_file(without(kFile, R"(, "fileSize": 3)")),
                "missing field `fileSize` at line 1 column 176"},
        Refused{"IndexWithoutFiles",
                R"({"formatVersion": 1, "game": "minecraft", "versionId": "1", "name": "P",
                    "dependencies": {}})",
                "missing field `files` at line 2 column 39"},
        Refused{"RepeatedKey", R"({"formatVersion": 1, "game": "minecraft", "game": "minecraft"})",
                "duplicate field `game` at line 1 column 48"},
        Refused{"RepeatedHash", with_file(R"({"path": "a", "hashes": {"sha1": "a", "sha1": "b"},
                                             "downloads": [], "fileSize": 0})"),
                "duplicate key `sha1` at line 1 column 127"},
        Refused{"TrailingText", with_file(kFile) + " \n x",
                "trailing characters at line 2 column 2"},
        Refused{"NegativeFileSize", with_file(kFile.substr(0, kFile.size() - 2) + "-1}"),
                "invalid value: integer `-1`, expected u64 at line 1 column 191"},
        Refused{"FractionalFileSize", with_file(kFile.substr(0, kFile.size() - 2) + "1.5}"),
                "invalid type: floating point `1.5`, expected u64 at line 1 column 192"},
        Refused{"FormatVersionOutOfRange",
                R"({"formatVersion": 4294967296, "game": "minecraft", "versionId": "1",
                    "name": "P", "files": [], "dependencies": {}})",
                "invalid value: integer `4294967296`, expected u32 at line 1 column 28"},
        Refused{
            "ShortPositionalIndex", R"([1, "minecraft", "1", "P", null, []])",
            "invalid length 6, expected struct MrpackIndex with 7 elements at line 1 column 36"},
        Refused{
            "ShortPositionalFile", with_file(R"(["a", {}, null, []])"),
            "invalid length 4, expected struct MrpackFile with 5 elements at line 1 column 102"},
        Refused{"EnvNotTexts", with_file(R"({"path": "a", "hashes": {}, "env": {"client": 1},
                                             "downloads": [], "fileSize": 0})"),
                "invalid type: integer `1`, expected a string at line 1 column 130"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(MrpackIndexWriter, WritesTheFormatsOrderPrettyWithoutFinalLineBreak) {
  MrpackIndex index;
  index.game = "minecraft";
  index.version_id = "1.0";
  index.name = "Pack";
  index.summary = "";
  MrpackFile with_env{"mods/a.jar", {{"sha512", "cd"}, {"sha1", "ab"}}, json::TextMap{}, {"u"}, 3};
  MrpackFile plain{"config/b.txt", {}, std::nullopt, {}, 0};
  index.files = {with_env, plain};
  index.dependencies = {{"minecraft", "1.20.1"}};
  EXPECT_EQ(mrpack_index_text(index), R"({
  "formatVersion": 1,
  "game": "minecraft",
  "versionId": "1.0",
  "name": "Pack",
  "summary": "",
  "files": [
    {
      "path": "mods/a.jar",
      "hashes": {
        "sha1": "ab",
        "sha512": "cd"
      },
      "env": {},
      "downloads": [
        "u"
      ],
      "fileSize": 3
    },
    {
      "path": "config/b.txt",
      "hashes": {},
      "downloads": [],
      "fileSize": 0
    }
  ],
  "dependencies": {
    "minecraft": "1.20.1"
  }
})");

  index.summary.reset();
  index.files.clear();
  index.dependencies.clear();
  EXPECT_EQ(mrpack_index_text(index), R"({
  "formatVersion": 1,
  "game": "minecraft",
  "versionId": "1.0",
  "name": "Pack",
  "files": [],
  "dependencies": {}
})");
}

TEST(MrpackIndexWriter, RoundTripsThroughTheReader) {
  auto index = parse_mrpack_index(with_file(kFile));
  ASSERT_TRUE(index);
  index->summary = "Line one\n\"two\"";
  index->files.push_back(MrpackFile{"a\\b", {}, json::TextMap{{"client", "unsupported"}}, {}, 9});
  const std::string text = mrpack_index_text(*index);
  auto again = parse_mrpack_index(text);
  ASSERT_TRUE(again) << again.error().display();
  EXPECT_EQ(mrpack_index_text(*again), text);
  EXPECT_EQ(again->summary, index->summary);
  EXPECT_EQ(again->files.at(1).env, index->files.at(1).env);
}

TEST(MrpackDependencies, LoaderByPriorityAndGameVersion) {
  struct Case {
    json::TextMap deps;
    std::string loader;
    std::optional<std::string> version;
  };
  const Case cases[] = {
      {{{"forge", "47.2.0"}, {"fabric-loader", "0.15.0"}}, "fabric", "0.15.0"},
      {{{"forge", "1"}, {"neoforge", "2"}, {"quilt-loader", "0.20.0"}}, "quilt", "0.20.0"},
      {{{"forge", "1"}, {"neoforge", "20.4.1"}}, "neoforge", "20.4.1"},
      {{{"forge", "47.2.0"}, {"minecraft", "1.20.1"}}, "forge", "47.2.0"},
      {{{"fabric-loader", ""}}, "fabric", ""},
      {{{"Fabric-Loader", "1"}, {"minecraft", "1.20.1"}}, "vanilla", std::nullopt},
      {{}, "vanilla", std::nullopt},
  };
  for (const Case& c : cases) {
    auto [loader, version] = mrpack_loader(c.deps);
    EXPECT_EQ(loader, c.loader);
    EXPECT_EQ(version, c.version) << c.loader;
  }

  MrpackIndex index;
  index.dependencies = {{"minecraft", "1.20.1"}};
  EXPECT_EQ(mrpack_game_version(index).value(), "1.20.1");
  index.dependencies = {{"fabric-loader", "0.14.22"}};
  auto missing = mrpack_game_version(index);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "The modpack doesn't say which Minecraft version it needs.");
}

TEST(MrpackDownloadAddress, DefaultHostsByteForByte) {
  const Endpoints e = Endpoints::defaults();
  const std::pair<const char*, bool> cases[] = {
      {"https://cdn.modrinth.com/data/AABB/versions/1/a.jar", true},
      {"https://cdn.modrinth.com", true},
      {"https://cdn.modrinth.com/", true},
      {"https://github.com/o/r/releases/download/v1/a.jar", true},
      {"https://raw.githubusercontent.com/o/r/main/a.zip", true},
      {"https://gitlab.com/o/r/-/raw/main/a.jar", true},
      {"https://CDN.modrinth.com/a.jar", false},
      {"https://cdn.modrinth.com:443/a.jar", false},
      {"https://user@cdn.modrinth.com/a.jar", false},
      {"https://cdn.modrinth.com?a.jar", false},
      {"https://cdn.modrinth.com#a.jar", false},
      {"https://cdn.modrinth.com.evil.example/a.jar", false},
      {"https://evil.example/https://cdn.modrinth.com/a.jar", false},
      {"http://cdn.modrinth.com/a.jar", false},
      {"HTTPS://cdn.modrinth.com/a.jar", false},
      {"https://api.modrinth.com/a.jar", false},
      {"", false},
  };
  for (const auto& [address, allowed] : cases)
    EXPECT_EQ(is_allowed_download_url(e, address), allowed) << address;
}

TEST(MrpackDownloadAddress, LoopbackCdnTakesTheModrinthHostsPlace) {
  Endpoints e = Endpoints::defaults();
  e.modrinth_cdn = parse_endpoint("http://127.0.0.1:4000").value();
  EXPECT_TRUE(is_allowed_download_url(e, "http://127.0.0.1:4000/data/a.jar"));
  EXPECT_TRUE(is_allowed_download_url(e, "http://127.0.0.1:4000"));
  EXPECT_FALSE(is_allowed_download_url(e, "http://127.0.0.1:40001/data/a.jar"));
  EXPECT_FALSE(is_allowed_download_url(e, "http://127.0.0.1:4000@evil.example/a.jar"));
  EXPECT_FALSE(is_allowed_download_url(e, "https://cdn.modrinth.com/a.jar"));
  EXPECT_TRUE(is_allowed_download_url(e, "https://github.com/a.jar"));
}

TEST(MrpackArchive, ReadsTheIndexOfAPack) {
  TempDir dir;
  MrpackBuilder pack("Archive Pack");
  pack.override_file("options.txt", "fov:0.0\n");
  auto index = read_index_of(pack.write(dir / "a.mrpack"));
  ASSERT_TRUE(index) << index.error().display();
  EXPECT_EQ(index->name, "Archive Pack");
  EXPECT_EQ(index->dependencies.at("minecraft"), testing::kPackGameVersion);
}

TEST(MrpackArchive, FileErrors) {
  TempDir dir;
  auto missing = read_index_of(dir / "none.mrpack");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::Io);

  write_text(dir / "text.mrpack", "this is no archive");
  auto not_zip = read_index_of(dir / "text.mrpack");
  ASSERT_FALSE(not_zip);
  EXPECT_EQ(not_zip.error().kind(), ErrorKind::Zip);
}

// The archive-level cases of the hostile packs fail here, in the reader, with
// the very text an install must pass on.
TEST(MrpackArchive, RefusesTheHostilePacksItsReaderSees) {
  testing::ModrinthService service;
  TempDir dir;
  int seen = 0;
  for (const auto& p : testing::hostile_packs(service)) {
    if (p.name != "index_in_sub_folder" && p.name != "curseforge" && p.name != "repeated_key" &&
        p.name != "trailing_text" && p.name != "index_over_cap")
      continue;
    ++seen;
    auto index = read_index_of(p.builder.write(dir / (p.name + ".mrpack")));
    ASSERT_FALSE(index) << p.name;
    EXPECT_EQ(index.error().display(), p.message) << p.name;
  }
  EXPECT_EQ(seen, 5);
}

// Sets the uncompressed size the first entry's local and central headers
// state; libzip writes small entries without ZIP64 fields.
void state_size(std::string& zip, std::uint32_t size) {
  const auto local = zip.find("PK\x03\x04");
  const auto central = zip.find("PK\x01\x02");
  ASSERT_NE(local, std::string::npos);
  ASSERT_NE(central, std::string::npos);
  std::memcpy(zip.data() + local + 22, &size, 4);
  std::memcpy(zip.data() + central + 24, &size, 4);
}

TEST(MrpackArchive, IndexIsHeldToTheCapAndToItsStatedSize) {
  TempDir dir;
  const std::string index = MrpackBuilder().text();
  MrpackBuilder at_cap;
  at_cap.index_padding = kMaxIndexBytes - index.size();
  auto read = read_index_of(at_cap.write(dir / "at.mrpack"));
  EXPECT_TRUE(read) << read.error().display();

  MrpackBuilder over = at_cap;
  over.index_padding += 1;
  std::string zip = over.bytes();
  write_text(dir / "over.mrpack", zip);
  auto refused = read_index_of(dir / "over.mrpack");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(),
            "The modpack's modrinth.index.json is larger than 64 MiB, which no real pack needs.");

  // An entry is read no further than the size it states.
  state_size(zip, 100);
  write_text(dir / "understated.mrpack", zip);
  refused = read_index_of(dir / "understated.mrpack");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(),
            "File error: modrinth.index.json holds more than the 100 bytes it states");
}

}  // namespace
}  // namespace quarn
