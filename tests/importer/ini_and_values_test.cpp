// The pieces every reader shares: the MultiMC family's INI files and
// numbers, the memory and time rules, loader names, the official launcher's
// version ids and -Xmx, and the last step that decides what can't be
// imported.

#include <gtest/gtest.h>

#include "importer/ini_file.hpp"
#include "importer/reader_common.hpp"
#include "importer/vanilla.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_text;

TEST(IniFile, ReadsTheGeneralSectionAsTheMultiMcFamilyWritesIt) {
  struct Case {
    const char* text;
    IniMap expected;
  };
  // Lines before any header and lines under [General] go into one map, and other sections are
  // skipped: the third text gives name=A and later=yes, never B. "[]" counts as General, but "[
  // General ]" with spaces is some other section. A ";" starts a comment while "#x" is an ordinary
  // key, the last of two equal keys wins, and a lone quote stands for itself. Escapes are read
  // left to right, so in C:\\new the second backslash is used up and the "n" stays a letter.
  const Case cases[] = {
      {"name=A\nInstanceType=OneSix", {{"InstanceType", "OneSix"}, {"name", "A"}}},
      {"[General]\r\nname=A\r\n", {{"name", "A"}}},
      {"name=A\n[Other]\nname=B\nkey=x\n[General]\nlater=yes\n", {{"later", "yes"}, {"name", "A"}}},
      {"[ General ]\nname=A\n", {}},
      {"[]\nname=A\n", {{"name", "A"}}},
      {"name=\"  Two  Spaces  \"\n", {{"name", "  Two  Spaces  "}}},
      {"JvmArgs=\"-Da=\\\"b\\\" \\\\ \\n\\t\"\n", {{"JvmArgs", "-Da=\"b\" \\ \n\t"}}},
      // MultiMC's and older PolyMC's own writer escapes a backslash, "#", a
      // line feed and a tab; any other backslash is its own.
      {"JvmArgs=-Dpath=C:\\\\new \\q\n", {{"JvmArgs", "-Dpath=C:\\new \\q"}}},
      {"name=Modpack \\#2\nnotes=one\\ntwo\\tthree\n",
       {{"name", "Modpack #2"}, {"notes", "one\ntwo\tthree"}}},
      {"v=\"ends in a backslash\\\"\n", {{"v", "ends in a backslash"}}},
      {"v=\"\n", {{"v", "\""}}},
      {"; comment\n#x=1\nno equals\n  spaced  =  value  \n=empty key\n",
       {{"", "empty key"}, {"#x", "1"}, {"spaced", "value"}}},
      {"a=1\na=2\n", {{"a", "2"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_ini_general(c.text), c.expected) << c.text;
}

// Prism's instance.cfg, as Qt 6's QSettings writes it: quoted where a value
// holds ";", "," or "=" or ends in a space, C escapes, "@@" for a leading
// "@", and (from Qt 5 and for control characters) \xHHHH UTF-16 units.
TEST(IniFile, ValuesReadAsQSettingsWroteThem) {
  // A raw string, so the escapes reach the parser as text. \xe9 becomes the two UTF-8 bytes of
  // "é", and the pair \xd83d\xde00 must be joined into one character of four bytes instead of
  // being converted unit by unit. In "spaced" the quotes protect only the blanks inside them, and
  // the text after the closing quote still belongs to the value.
  const std::string cfg = R"([General]
ConfigVersion=1.2
name=Fabulously Optimized \"FO\"
notes=line one\nline two
JvmArgs="-XX:+UseG1GC -Dsodium.checks.issue2561=false"
other=AC\\DC @home
at=@@home
caf=Caf\xe9 \xd83d\xde00 and \x1b\0end
spaced="  two  " and more
[UI]
name=not this
)";
  const IniFile file = parse_ini_file(cfg);
  EXPECT_TRUE(file.sectioned);
  // The name under [UI] must not replace the one from General. The NUL is appended as a char,
  // because a literal handed to std::string would end there.
  const IniMap expected = {
      {"ConfigVersion", "1.2"},
      {"name", "Fabulously Optimized \"FO\""},
      {"notes", "line one\nline two"},
      {"JvmArgs", "-XX:+UseG1GC -Dsodium.checks.issue2561=false"},
      {"other", "AC\\DC @home"},
      {"at", "@home"},
      {"caf", std::string("Caf\xc3\xa9 \xf0\x9f\x98\x80 and \x1b") + '\0' + "end"},
      {"spaced", "  two  and more"},
  };
  EXPECT_EQ(file.general, expected);
  // Without a section header the flag stays false, although the keys are still read as general
  // ones.
  EXPECT_FALSE(parse_ini_file("name=A\n").sectioned);
}

TEST(IniFile, AFileThatIsNotUtf8ReadsAsNothing) {
  TempDir dir;
  // The bytes FF and FE can't occur in UTF-8. The whole file is dropped, not just that value, and
  // a missing file gives the same empty map, so readers need no error path.
  write_text(dir / "bad.cfg", "name=\xff\xfe\n");
  write_text(dir / "good.cfg", "name=Caf\xc3\xa9\n");
  EXPECT_TRUE(read_ini_general(dir / "bad.cfg").empty());
  EXPECT_TRUE(read_ini_general(dir / "missing.cfg").empty());
  EXPECT_EQ(read_ini_general(dir / "good.cfg"), (IniMap{{"name", "Caf\xc3\xa9"}}));
}

// Anything that isn't a whole number in range gives nullopt, never 0 or a clamped value, so
// callers can tell a bad entry from a real zero. The limits are tried just past the edge: 2^64 for
// ini_u64, one below INT64_MIN for ini_i64 and 2^32 for ini_u32.
TEST(IniFile, NumbersAreDigitsAfterAtMostOneSign) {
  EXPECT_EQ(ini_u64("+3600"), 3600u);
  EXPECT_EQ(ini_u64("-5"), std::nullopt);
  EXPECT_EQ(ini_u64("1e3"), std::nullopt);
  EXPECT_EQ(ini_u64(""), std::nullopt);
  EXPECT_EQ(ini_u64("+"), std::nullopt);
  EXPECT_EQ(ini_u64("++1"), std::nullopt);
  EXPECT_EQ(ini_u64("18446744073709551616"), std::nullopt);
  EXPECT_EQ(ini_i64("-1"), -1);
  EXPECT_EQ(ini_i64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(ini_i64("-9223372036854775809"), std::nullopt);
  EXPECT_EQ(ini_u32("4294967296"), std::nullopt);
}

TEST(ReaderValues, MemoryIsKeptOnlyInsideThePlausibleRange) {
  // The second argument is the machine's memory in bytes, the first is in MiB. With 16 GiB, 16384
  // MiB, the highest value kept is 15360, which leaves 1024 for the rest of the system; the lowest
  // is 512.
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  EXPECT_EQ(accept_memory_mb(4096, 16 * kGiB), 4096u);
  EXPECT_EQ(accept_memory_mb(15360, 16 * kGiB), 15360u);
  EXPECT_EQ(accept_memory_mb(15361, 16 * kGiB), std::nullopt);  // dropped, not clamped
  EXPECT_EQ(accept_memory_mb(20000, 16 * kGiB), std::nullopt);
  EXPECT_EQ(accept_memory_mb(512, 16 * kGiB), 512u);
  EXPECT_EQ(accept_memory_mb(511, 16 * kGiB), std::nullopt);
  EXPECT_EQ(accept_memory_mb(1024, kGiB / 2), 1024u);  // any machine allows 1024
  EXPECT_EQ(accept_memory_mb(1025, 0), std::nullopt);
  // UINT64_MAX bytes are about 2^44 MiB, so the machine's limit would let 2^32 through. It is
  // refused all the same, as it wouldn't fit in 32 bits.
  EXPECT_EQ(accept_memory_mb(std::uint64_t{1} << 32, UINT64_MAX), std::nullopt);
}

TEST(ReaderValues, TimesAreRfc3339AfterTheEpoch) {
  EXPECT_EQ(parse_rfc3339_millis("2024-01-02T03:04:05.678Z"), 1704164645678);
  // The offset is subtracted, so 05:04 at +02:00 is 03:04 UTC, and digits past the milliseconds
  // are cut off, not rounded: .678999 stays 678.
  EXPECT_EQ(parse_rfc3339_millis("2024-01-02T05:04:05.678999+02:00"), 1704164645678);
  EXPECT_EQ(parse_rfc3339_millis("2024-01-02 03:04:05z"), 1704164645000);
  // A leap second counts as the second after it, here the first of 2017.
  EXPECT_EQ(parse_rfc3339_millis("2016-12-31T23:59:60Z"), 1483228800000);
  EXPECT_EQ(parse_rfc3339_millis("2024-01-02T03:04:05"), std::nullopt);  // no offset
  // The epoch itself is refused and one millisecond later is accepted, so a result is always above
  // zero.
  EXPECT_EQ(parse_rfc3339_millis("1970-01-01T00:00:00.000Z"), std::nullopt);
  EXPECT_EQ(parse_rfc3339_millis("1969-12-31T23:59:59Z"), std::nullopt);
  EXPECT_EQ(parse_rfc3339_millis("1970-01-01T00:00:00.001Z"), 1);
}

TEST(ReaderValues, LoaderNamesMapToLoaderKeys) {
  // Case is ignored and "NeoForged" is taken as neoforge. An unknown loader passes through in
  // lower case, so the final check can name it. Only ASCII letters are lowered: the capital "É"
  // stays as it is.
  const std::pair<const char*, const char*> cases[] = {
      {"", "vanilla"},
      {"None", "vanilla"},
      {"VANILLA", "vanilla"},
      {"Fabric", "fabric"},
      {"quilt", "quilt"},
      {"Forge", "forge"},
      {"NeoForged", "neoforge"},
      {"neoforge", "neoforge"},
      {"LiteLoader", "liteloader"},
      {"\xc3\x89tr\xc3\xa9", "\xc3\x89tr\xc3\xa9"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(map_external_loader(in), out) << in;
}

TEST(ReaderValues, TheFirstProblemThatAppliesIsTheOneTold) {
  TempDir dir;
  write_text(dir / "file", "x");
  fs::create_directory(dir / "game");
  // Runs the final step on an instance with just these fields set. own is a problem the reader had
  // already found.
  auto finish = [](FoundVersion v, std::string loader, std::optional<fs::path> game,
                   std::optional<std::string> own = std::nullopt) {
    FoundInstance f;
    f.game_version = std::move(v);
    f.loader = std::move(loader);
    f.game_dir = std::move(game);
    f.problem = std::move(own);
    return finish_external_instance(std::move(f)).problem;
  };
  const auto v = FoundVersion::exact("1.20.1");
  EXPECT_EQ(finish(v, "fabric", dir / "game"), std::nullopt);
  EXPECT_EQ(finish(FoundVersion::latest_snapshot(), "vanilla", dir / "game"), std::nullopt);
  // Three things are wrong here, the version, the loader and the folder, and only the version is
  // told. The order is the reader's own problem, then version, loader and game folder.
  EXPECT_EQ(finish(FoundVersion::unknown(), "liteloader", std::nullopt),
            "Couldn't tell which Minecraft version this uses.");
  // The loader must already be a key from map_external_loader: "Fabric" with a capital is treated
  // as unsupported.
  EXPECT_EQ(finish(v, "Fabric", dir / "game"), "Fabric instances aren't supported yet.");
  // The path exists but is a file, which is no better than having no path.
  EXPECT_EQ(finish(v, "forge", dir / "file"),
            "This instance has no game folder yet. Launch it once in its own launcher, then "
            "import it.");
  EXPECT_EQ(finish(v, "forge", std::nullopt),
            "This instance has no game folder yet. Launch it once in its own launcher, then "
            "import it.");
  EXPECT_EQ(finish(FoundVersion::unknown(), "vanilla", std::nullopt, "Its own."), "Its own.");
}

TEST(ReaderValues, JsonFilesMayBeginWithAByteOrderMarkAndHoldOneValue) {
  TempDir dir;
  write_text(dir / "bom.json", "\xEF\xBB\xBF{\"a\":1} \n");
  write_text(dir / "two.json", "{} {}");
  write_text(dir / "trailing.json", "{} x");
  write_text(dir / "bom-only.json", "\xEF\xBB\xBF");
  auto bom = read_json_file(dir / "bom.json");
  // Fatal, because the next line dereferences the optional.
  ASSERT_TRUE(bom);
  EXPECT_EQ(found_count(&*bom, "a"), 1u);
  EXPECT_FALSE(read_json_file(dir / "two.json"));
  EXPECT_FALSE(read_json_file(dir / "trailing.json"));
  // A byte order mark with nothing after it holds no value, so it is refused like the missing file
  // and the folder below.
  EXPECT_FALSE(read_json_file(dir / "bom-only.json"));
  EXPECT_FALSE(read_json_file(dir / "missing.json"));
  EXPECT_FALSE(read_json_file(dir.path()));
}

TEST(ReaderValues, FolderNamesAreTheLastComponent) {
  EXPECT_EQ(folder_display_name("/a/My Pack"), "My Pack");
  // A trailing slash must not give an empty name. A byte that isn't UTF-8 is replaced by U+FFFD,
  // so the name can always be put into JSON, and the root has no name at all.
  EXPECT_EQ(folder_display_name("/a/My Pack/"), "My Pack");
  EXPECT_EQ(folder_display_name("/a/bad\xff"), "bad\xEF\xBF\xBD");
  EXPECT_EQ(folder_display_name("/"), "");
}

struct IdCase {
  const char* id;
  FoundVersion version;
  const char* loader;
  std::optional<std::string> loader_version;
  std::optional<std::string> note;
};

TEST(VanillaVersionIds, EachRuleReadsItsKindOfId) {
  using V = FoundVersion;
  // NeoForge ids hold no game version, so it is derived: 21.1.77 gives 1.21.1, while 19.0.1 fits
  // no known version. An id that breaks its pattern, such as a Fabric one without a game version
  // or with a capital F, is kept whole as a vanilla version. The older Forge form repeats the game
  // version, which is dropped from the loader's. "1.20.1-forge" gives an empty loader version, not
  // an absent one.
  const IdCase cases[] = {
      {"fabric-loader-0.15.7-1.20.4", V::exact("1.20.4"), "fabric", "0.15.7", {}},
      {"quilt-loader-0.23.0-1.20.1", V::exact("1.20.1"), "quilt", "0.23.0", {}},
      {"fabric-loader-0.16.0", V::exact("fabric-loader-0.16.0"), "vanilla", {}, {}},
      {"neoforge-21.1.77", V::exact("1.21.1"), "neoforge", "21.1.77", {}},
      {"neoforge-19.0.1", V::unknown(), "neoforge", "19.0.1", {}},
      {"1.20.1-forge-47.2.0", V::exact("1.20.1"), "forge", "47.2.0", {}},
      {"1.12.2-forge1.12.2-14.23.5.2859", V::exact("1.12.2"), "forge", "14.23.5.2859", {}},
      {"1.20.1-forge", V::exact("1.20.1"), "forge", "", {}},
      {"1.20.1-OptiFine_HD_U_I6",
       V::exact("1.20.1"),
       "vanilla",
       {},
       "OptiFine itself isn't carried over"},
      {"1.20.1", V::exact("1.20.1"), "vanilla", {}, {}},
      {"", V::exact(""), "vanilla", {}, {}},
      {"Fabric-loader-0.15.7-1.20.4", V::exact("Fabric-loader-0.15.7-1.20.4"), "vanilla", {}, {}},
  };
  for (const auto& c : cases) {
    // A new instance for each id, so a field the rule leaves alone is still unset when compared
    // and nothing carries over from the case before.
    FoundInstance f;
    read_profile_version_id(c.id, f);
    EXPECT_EQ(f.game_version, c.version) << c.id;
    EXPECT_EQ(f.loader, c.loader) << c.id;
    EXPECT_EQ(f.loader_version, c.loader_version) << c.id;
    EXPECT_EQ(f.note, c.note) << c.id;
  }
}

TEST(VanillaVersionIds, XmxGivesMegabytesOrNothing) {
  // The first -Xmx decides even when it can't be read: "-XmxG -Xmx2G" gives nothing. A number
  // without a unit counts as megabytes, k is divided by 1024, so 4194304k is 4096, and "MB" is no
  // unit. The product with 1024 has to be checked before it is used, since 2^54 + 1 would wrap to
  // 1024. 2^54 - 1 still fits and is returned as it is, because no plausible range is applied
  // here.
  const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
      {"-Xmx4G", 4096},
      {"-Xmx4096M", 4096},
      {"-Xmx4096", 4096},
      {"-Xmx4194304k", 4096},
      {"-Xmx4096MB", std::nullopt},
      {"-XX:+UseG1GC -Xmx2G -Xmx8G", 2048},
      {"-XmxG -Xmx2G", std::nullopt},
      {"-Xms1G", std::nullopt},
      {"\xe2\x80\x83-Xmx3g", 3072},  // split at any Unicode white space
      {"-Xmx18446744073709551616", std::nullopt},
      {"-Xmx18014398509481984G", std::nullopt},  // 2^54 GiB: past 64 bits in MiB
      {"-Xmx18014398509481985G", std::nullopt},  // would wrap to a plausible 1024
      {"-Xmx18014398509481983G", std::uint64_t{18014398509481983} * 1024},
  };
  for (auto [args, mb] : cases) EXPECT_EQ(xmx_megabytes(args), mb) << args;
}

}  // namespace
}  // namespace quarn
