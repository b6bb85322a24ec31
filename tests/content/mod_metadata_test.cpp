// What a mod jar says of itself: the metadata files in their order, the
// icon cache, and the line scan of mods.toml.

#include "content/mod_metadata.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "support/zip_entries.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::make_zip;
using testing::read_text;
using testing::TempDir;
using testing::write_text;
using Entries = std::vector<std::pair<std::string, std::string>>;

// Builds small jars in temporary folders and checks the name, version and icon that are read out
// of them. Each row of the big table gives a zip's entries and the expected result, and one
// parameterized test runs them all through Jar; the tests after it cover files that are not zips
// and trouble in the icon cache, and the last one calls the line scan directly. Whatever can't be
// read leaves its member unset and raises no error. One digest names the cached icon throughout,
// which causes no clashes because each Jar has its own data folder.
constexpr const char* kSha1 = "0123456789abcdef0123456789abcdef01234567";

// The smallest bytes the icon check takes for a PNG: signature, a chunk
// length, "IHDR" and its data; `tag` tells icons apart.
std::string png(const std::string& tag) {
  // The length is passed because the literal holds zero bytes, at which a plain C string would
  // end: 8 bytes of signature, 4 of length and 4 of "IHDR" make 16.
  std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  bytes += tag;
  // 33 bytes are those 16 plus 13 of header data and 4 of checksum. With the tag "64" the text is
  // 18 bytes long and gets 15 zeros; a longer tag is kept whole. The checksum is not computed, so
  // these icons rely on the reader not checking it.
  bytes.resize(std::max<std::size_t>(bytes.size(), 33), '\0');
  return bytes;
}

// The folder is declared first because the other two paths are built from it, and members are
// initialized in the order of their declaration.
struct Jar {
  TempDir dir;
  fs::path file;
  fs::path data;
  explicit Jar(const Entries& entries) : file(dir / "mod.jar"), data(dir / "data") {
    write_text(file, make_zip(entries));
  }
  // Reads the jar anew at each call, so a test can first prepare the data folder and then look at
  // the effect.
  ModMetadata read() const { return read_mod_metadata(file, kSha1, data); }
  fs::path icon() const { return mod_icon_file(data, kSha1); }
};

struct MetadataCase {
  const char* label;
  Entries entries;
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::optional<std::string> icon;  // the bytes expected in the icon cache
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MetadataCase. It prints the label in place of the raw bytes of the case.
void PrintTo(const MetadataCase& c, std::ostream* os) {
  *os << c.label;
}

class ModMetadataFiles : public ::testing::TestWithParam<MetadataCase> {};

TEST_P(ModMetadataFiles, GiveNameVersionAndIcon) {
  const MetadataCase& c = GetParam();
  Jar jar(c.entries);
  ModMetadata meta = jar.read();
  EXPECT_EQ(meta.name, c.name);
  EXPECT_EQ(meta.version, c.version);
  // An expected icon must be both reported and written, with the entry's exact bytes. Otherwise
  // neither may happen, so a rejected icon must not leave a file in the cache.
  if (c.icon) {
    ASSERT_TRUE(meta.local_icon);
    EXPECT_EQ(fs::path(*meta.local_icon), jar.icon());
    EXPECT_EQ(read_text(jar.icon()), *c.icon);
  } else {
    EXPECT_FALSE(meta.local_icon);
    EXPECT_FALSE(fs::exists(jar.icon()));
  }
}

// The version here is a placeholder that Forge fills in from the jar's manifest, so it must come
// out as no version and not as this text.
const std::string kTomlWithPlaceholder = R"([[mods]]
modId="foo"
version="${file.jarVersion}"
displayName="Foo Mod"
logoFile="logo.png"
)";

// Icon sizes are compared as text: "128" < "16" < "32" < "64", so the 64 icon is taken and not the
// largest. The first metadata file present decides alone: when fabric.mod.json is broken, a good
// quilt.mod.json is not tried. For the oversized icon, the zeros added after the PNG header number
// 16 << 20 plus one, just over 16 MiB. The lambda at the end turns labels into test names, so a
// label must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Jars, ModMetadataFiles,
    ::testing::Values(
        MetadataCase{"FabricIconObjectTakesTheSizeThatSortsLast",
                     {{"fabric.mod.json",
                       R"({"name":"Sodium","version":"0.5.3","icon":{"16":"i/16.png",
                          "32":"i/32.png","64":"i/64.png","128":"i/128.png"}})"},
                      {"i/16.png", png("16")},
                      {"i/32.png", png("32")},
                      {"i/64.png", png("64")},
                      {"i/128.png", png("128")}},
                     "Sodium",
                     "0.5.3",
                     png("64")},
        MetadataCase{"FabricIconPathLosesItsLeadingSlashes",
                     {{"fabric.mod.json", R"({"name":"Foo","icon":"//assets/x/icon.png"})"},
                      {"assets/x/icon.png", png("x")}},
                     "Foo",
                     std::nullopt,
                     png("x")},
        MetadataCase{"FabricMembersThatAreNotTextsAreIgnored",
                     {{"fabric.mod.json", R"({"name":7,"version":"1","icon":{"64":5}})"}},
                     std::nullopt,
                     "1",
                     std::nullopt},
        MetadataCase{"FabricTopLevelThatIsNotAnObjectGivesNothing",
                     {{"fabric.mod.json", R"(["name"])"}, {"quilt.mod.json", R"({})"}},
                     std::nullopt,
                     std::nullopt,
                     std::nullopt},
        MetadataCase{
            "AnUnreadableFirstFileIsNotFollowedByTheNext",
            {{"fabric.mod.json", "{not json"},
             {"quilt.mod.json", R"({"quilt_loader":{"version":"2","metadata":{"name":"Q"}}})"}},
            std::nullopt,
            std::nullopt,
            std::nullopt},
        MetadataCase{"Quilt",
                     {{"quilt.mod.json",
                       R"({"quilt_loader":{"version":"2.1","metadata":{"name":"Quilted",
                          "icon":"assets/q.png"}}})"},
                      {"assets/q.png", png("q")}},
                     "Quilted",
                     "2.1",
                     png("q")},
        MetadataCase{"QuiltIconObjectIsIgnored",
                     {{"quilt.mod.json",
                       R"({"quilt_loader":{"version":"2","metadata":{"icon":{"64":"q.png"}}}})"},
                      {"q.png", png("q")}},
                     std::nullopt,
                     "2",
                     std::nullopt},
        MetadataCase{"QuiltWithoutItsLoaderObjectGivesNothing",
                     {{"quilt.mod.json", R"({"quilt_loader":"x","metadata":{"name":"Q"}})"}},
                     std::nullopt,
                     std::nullopt,
                     std::nullopt},
        MetadataCase{"ModsTomlPlaceholderVersionIsDropped",
                     {{"META-INF/mods.toml", kTomlWithPlaceholder}, {"logo.png", png("logo")}},
                     "Foo Mod",
                     std::nullopt,
                     png("logo")},
        // The form of the common mod template, comments and all.
        MetadataCase{"ModsTomlCommentsAfterQuotedValuesAreNotTheirs",
                     {{"META-INF/mods.toml",
                       "displayName=\"Waystones\" #mandatory\nversion=\"14.1.3\" #mandatory\n"
                       "logoFile=\"waystones.png\" #optional\n"},
                      {"waystones.png", png("w")}},
                     "Waystones",
                     "14.1.3",
                     png("w")},
        MetadataCase{
            "ModsTomlLiteralStringsLoseTheirQuotes",
            {{"META-INF/mods.toml", "displayName='Biomes O Plenty'\nversion='19.0.0.91' # x\n"}},
            "Biomes O Plenty",
            "19.0.0.91",
            std::nullopt},
        MetadataCase{"ModsTomlQuotedValueHoldingAHashKeepsIt",
                     {{"META-INF/mods.toml", R"(displayName="Tweaks #2 \"Plus\"" # the name)"}},
                     "Tweaks #2 \"Plus\"",
                     std::nullopt,
                     std::nullopt},
        MetadataCase{"ModsTomlAfterAByteOrderMark",
                     {{"META-INF/mods.toml",
                       "\xEF\xBB\xBF"
                       R"(displayName="Bom")"}},
                     "Bom",
                     std::nullopt,
                     std::nullopt},
        MetadataCase{"FabricAfterAByteOrderMark",
                     {{"fabric.mod.json",
                       "\xEF\xBB\xBF"
                       R"({"name":"Bom","version":"1.0"})"}},
                     "Bom",
                     "1.0",
                     std::nullopt},
        MetadataCase{"QuiltAfterAByteOrderMark",
                     {{"quilt.mod.json",
                       "\xEF\xBB\xBF"
                       R"({"quilt_loader":{"version":"2",)"
                       R"("metadata":{"name":"Q"}}})"}},
                     "Q",
                     "2",
                     std::nullopt},
        MetadataCase{"NeoForgeTomlComesBeforeModsToml",
                     {{"META-INF/mods.toml", "displayName=\"Old\"\nversion=\"1\"\n"},
                      {"META-INF/neoforge.mods.toml", "displayName=\"Neo\"\nversion=\"21.1\"\n"}},
                     "Neo",
                     "21.1",
                     std::nullopt},
        MetadataCase{"JpegIconGivesNoLocalIcon",
                     {{"fabric.mod.json", R"({"name":"J","icon":"icon.jpg"})"},
                      {"icon.jpg", std::string("\xff\xd8\xff\xe0", 4) + std::string(40, 'j')}},
                     "J",
                     std::nullopt,
                     std::nullopt},
        MetadataCase{"PngShorterThan24BytesGivesNoLocalIcon",
                     {{"fabric.mod.json", R"({"icon":"i.png"})"}, {"i.png", png("").substr(0, 23)}},
                     std::nullopt,
                     std::nullopt,
                     std::nullopt},
        // Zeros compress to almost nothing: the archive is small, the entry is not.
        MetadataCase{"IconOverTheMetadataCapGivesNoLocalIcon",
                     {{"fabric.mod.json", R"({"name":"Big","icon":"big.png"})"},
                      {"big.png", png("big") + std::string((16u << 20) + 1, '\0')}},
                     "Big",
                     std::nullopt,
                     std::nullopt},
        MetadataCase{
            "NoMetadataFile", {{"a.class", "x"}}, std::nullopt, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ModMetadata, AFileThatIsNotAZipGivesNothing) {
  TempDir dir;
  write_text(dir / "mod.jar", "not a zip at all");
  // Neither a damaged archive nor an absent file is an error to the caller; both give the same
  // all-default result.
  EXPECT_EQ(read_mod_metadata(dir / "mod.jar", kSha1, dir / "data"), ModMetadata{});
  EXPECT_EQ(read_mod_metadata(dir / "missing.jar", kSha1, dir / "data"), ModMetadata{});
}

TEST(ModMetadata, AnIconThatCantBeWrittenGivesNoLocalIconButKeepsTheRest) {
  Jar jar(
      {{"fabric.mod.json", R"({"name":"Foo","version":"1","icon":"i.png"})"}, {"i.png", png("i")}});
  // The icon cache's folder is taken by a file.
  write_text(jar.data / "cache" / "icons", "");
  // With a file where the icons folder should be, the icon can't be stored. Only the icon is lost:
  // the name and version read from the same jar must still be there.
  ModMetadata meta = jar.read();
  EXPECT_EQ(meta.name, "Foo");
  EXPECT_EQ(meta.version, "1");
  EXPECT_FALSE(meta.local_icon);
}

TEST(ModMetadata, AStaleIconOfTheSameDigestIsReplaced) {
  Jar jar({{"fabric.mod.json", R"({"icon":"i.png"})"}, {"i.png", png("new")}});
  // Puts other bytes under the very name the digest leads to. An existing cache file must not be
  // taken as up to date just because it is there; the jar's own icon has to win.
  write_text(jar.icon(), png("old"));
  ASSERT_TRUE(jar.read().local_icon);
  EXPECT_EQ(read_text(jar.icon()), png("new"));
}

TEST(TomlStringValue, FindsTheFirstQualifyingLine) {
  struct Case {
    const char* text;
    const char* key;
    std::optional<std::string> value;
  };
  // The key must match whole, so versionRange is passed over for version. Table headers are
  // ignored: the version under [[dependencies.x]] comes first and gives "dep". In a bare value #
  // starts a comment only after a blank, so "1.2 # note" gives "1.2" but "a#b" stays whole.
  // Escapes are decoded in double quotes, not in single ones, and unknown ones such as \x keep
  // their backslash. An unclosed quote runs to the end. Nothing after the equals sign gives an
  // empty text, while a line without that sign gives no value.
  const Case cases[] = {
      {"version=\"1.0\"", "version", "1.0"},
      {"  version   =   \"1.0\"  \r\n", "version", "1.0"},
      {"versionRange=\"[1,)\"\nversion=\"2\"", "version", "2"},
      {"[[dependencies.x]]\nversion=\"dep\"\n[[mods]]\nversion=\"mine\"", "version", "dep"},
      {"version=\"1\" # comment", "version", "1"},
      {"version=\"a # b\"#c", "version", "a # b"},
      {"version=\"\"\"a\"\"\"", "version", "a"},
      {"version='''a\"b'''  # c", "version", "a\"b"},
      {"version='C:\\mods\\x' # c", "version", "C:\\mods\\x"},
      {R"(version="t\tq\"b\\s\u00e9\U0001F600\x\uZZ")", "version",
       "t\tq\"b\\s\u00e9\U0001F600\\x\\uZZ"},
      {"version=\"open", "version", "open"},
      {"version = plain", "version", "plain"},
      {"version = 1.2 # note", "version", "1.2"},
      {"version = 1.2\t# note", "version", "1.2"},
      {"version = a#b", "version", "a#b"},
      {"version = # note", "version", ""},
      {"version =", "version", ""},
      {"# version=\"1\"", "version", std::nullopt},
      {"version:\"1\"", "version", std::nullopt},
      {"version", "version", std::nullopt},
      {"\tdisplayName\t=\t\"Ünïcødé\"", "displayName", "Ünïcødé"},
      {"logoFile=\"a.png\"\nlogoFile=\"b.png\"", "logoFile", "a.png"},
      {"", "version", std::nullopt},
  };
  // Comparing optionals keeps an empty value apart from an absent one, and the printed text tells
  // which row failed.
  for (const Case& c : cases) EXPECT_EQ(toml_string_value(c.text, c.key), c.value) << c.text;
}

}  // namespace
}  // namespace quarn
