// The line files of the game (options.txt, iris.properties) and what the
// option commands do with their pairs.

#include "packs/options_file.hpp"

#include <gtest/gtest.h>

#include "packs/game_options.hpp"
#include "packs/iris_properties.hpp"
#include "state/running_games.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

using testing::read_text;
using testing::TempDir;
using testing::write_text;

// A line splits at its first separator, so "a:b:c" is the key "a" with the value "b:c", and a line
// without one becomes a key with an empty value. Lines of nothing but whitespace are skipped, yet
// spaces around a key or value are kept.
TEST(OptionLines, FollowTheGamesLineRules) {
  struct Case {
    const char* text;
    // A list rather than a map, because the order of the lines and repeated keys must survive
    // reading.
    OptionList pairs;
  };
  const Case cases[] = {
      {"", {}},
      {"a:b:c\n", {{"a", "b:c"}}},
      {"junk\n", {{"junk", ""}}},
      {"x:1\r\ny:2\r\n", {{"x", "1"}, {"y", "2"}}},
      // A CR that ends no line belongs to the value; the last line needs no LF.
      {"x:a\rb\nz:last", {{"x", "a\rb"}, {"z", "last"}}},
      {"\n   \n\t\r\nk:v\n\n", {{"k", "v"}}},
      {" k : v \n", {{" k ", " v "}}},
      {"x:1\nx:2\n", {{"x", "1"}, {"x", "2"}}},
      {":\n:v\n", {{"", ""}, {"", "v"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_option_lines(c.text, ':'), c.pairs) << c.text;
  // The reader knows no comments: "#comment" is a key like any other, which lets it be written
  // back in its place.
  EXPECT_EQ(parse_option_lines("shaderPack=a=b\n#comment\n", '='),
            (OptionList{{"shaderPack", "a=b"}, {"#comment", ""}}));
}

// A line ending in CRs ("k:v\r\r\n", or "k:v\r" at the end) kept a CR in
// its value, which the line written back with its LF then lost.
TEST(OptionLines, CarriageReturnsThatEndALineStayOutOfTheValue) {
  struct Case {
    const char* text;
    char separator;
    OptionList pairs;
  };
  // In "::\r" the first colon splits, the second is the value and the CR goes. The last case loses
  // its three closing CRs but keeps the one between "a" and "b".
  const Case cases[] = {
      {"::\r", ':', {{"", ":"}}},
      {"k:v\r\r\n", ':', {{"k", "v"}}},
      {"k:v\r", ':', {{"k", "v"}}},
      {"k=a\rb\r\r\r", '=', {{"k", "a\rb"}}},
  };
  for (const Case& c : cases) {
    const OptionList read = parse_option_lines(c.text, c.separator);
    EXPECT_EQ(read, c.pairs) << c.text;
    // Writing the pairs and reading them again must give the same list, or changing one option
    // could alter another.
    EXPECT_EQ(parse_option_lines(option_lines_text(read, c.separator), c.separator), read)
        << c.text;
  }
}

// Writing doesn't restore the original line: a key that had no separator gets one, so "junk"
// becomes "junk:". "#comment=" still starts with its "#".
TEST(OptionLines, WriteOneLineFeedEndedLinePerPair) {
  EXPECT_EQ(option_lines_text({}, ':'), "");
  EXPECT_EQ(option_lines_text({{"junk", ""}, {"a", "b:c"}}, ':'), "junk:\na:b:c\n");
  EXPECT_EQ(option_lines_text({{"#comment", ""}, {"k", "v"}}, '='), "#comment=\nk=v\n");
}

// Keys are compared with their case, so "X" is a new key and goes to the end, while the second "x"
// keeps its 2.
TEST(OptionLines, SetChangesOnlyTheFirstPairOfAKeyOrAppends) {
  OptionList list{{"x", "1"}, {"y", "a"}, {"x", "2"}};
  set_option(list, "x", "3");
  set_option(list, "X", "new");
  EXPECT_EQ(list, (OptionList{{"x", "3"}, {"y", "a"}, {"x", "2"}, {"X", "new"}}));
}

// "true" and "false" are turned into 1 and 0 when the stored value is exactly "0" or "1"; "10"
// doesn't count. Other given texts, such as "TRUE" or "0.5", are written as they are even over a
// stored "0" or "1".
TEST(GameOptions, BooleansFollowTheStoredForm) {
  struct Case {
    // Nothing here means the key isn't in the list, which differs from a key stored with an empty
    // value. Both take the given text unchanged.
    std::optional<const char*> stored;
    const char* given;
    const char* written;
  };
  const Case cases[] = {
      {"0", "true", "1"},
      {"1", "false", "0"},
      {"true", "false", "false"},
      {"10", "true", "true"},
      {std::nullopt, "true", "true"},
      {"0", "TRUE", "TRUE"},
      {"1", "0.5", "0.5"},
      {"", "true", "true"},
  };
  for (const Case& c : cases) {
    OptionList list;
    if (c.stored) list.push_back({"x", *c.stored});
    ASSERT_TRUE(apply_game_options(list, {{"x", c.given}}));
    EXPECT_EQ(list, (OptionList{{"x", c.written}}))
        << c.stored.value_or("(none)") << " " << c.given;
  }
}

// A colon is refused in a key but is fine in a value, since a line splits at its first one. LF, CR
// and NUL are refused in both.
TEST(GameOptions, RefusesKeysAndValuesThatWouldBreakLines) {
  struct Case {
    json::TextMap values;
    // A std::string, because one of the expected keys holds a NUL at which a C string would end.
    std::string named;
  };
  const Case cases[] = {
      {{{"a:b", "x"}}, "a:b"},
      {{{"a\nb", "x"}}, "a\nb"},
      {{{"ok", "two\nlines"}}, "ok"},
      // The game takes a CR alone as a line's end: this would set a second option.
      {{{"fov", "0.5\rpauseOnLostFocus:false"}}, "fov"},
      {{{"a\rb", "x"}}, "a\rb"},
      {{{"ok", std::string("x\0y", 3)}}, "ok"},
      {{{std::string("k\0", 2), "x"}}, std::string("k\0", 2)},
  };
  for (const Case& c : cases) {
    OptionList list{{"keep", "1"}};
    auto r = apply_game_options(list, c.values);
    ASSERT_FALSE(r) << c.named;
    EXPECT_EQ(r.error().display(), "Invalid option " + c.named);
    // A refusal must leave the caller's list as it was, so that nothing half-applied can be
    // written.
    EXPECT_EQ(list, (OptionList{{"keep", "1"}}));
  }
}

TEST(GameOptions, ReplyHasTheLastValueOfARepeatedKey) {
  EXPECT_EQ(json::text_of(game_options({})), "{}");
  EXPECT_EQ(json::text_of(game_options({{"x", "1"}, {"q", "\"\\\n"}, {"x", "2"}})),
            R"({"q":"\"\\\n","x":"2"})");
}

// One wrong element spoils the whole value: ["vanilla",1] gives an empty list, not "vanilla".
// Spaces around the array are accepted, but other text after it is not.
TEST(GameOptions, PackListOptionReadsOnlyAnArrayOfTexts) {
  struct Case {
    std::optional<const char*> value;
    std::vector<std::string> list;
  };
  const Case cases[] = {
      {std::nullopt, {}},
      {"", {}},
      {R"(["vanilla",1])", {}},
      {"[", {}},
      {R"({"a":"b"})", {}},
      {R"("vanilla")", {}},
      {R"(["a"] x)", {}},
      {R"( ["a"] )", {"a"}},
      {R"([])", {}},
      {R"(["vanilla","file/Ä.zip"])", {"vanilla", "file/Ä.zip"}},
  };
  for (const Case& c : cases) {
    // Without a value for the key, the list still holds a valid array under another key, which
    // must not be picked up.
    OptionList list{{"other", R"(["no"])"}};
    // Only the first pair of the key is read.
    if (c.value) list = {{"resourcePacks", *c.value}, {"resourcePacks", R"(["second"])"}};
    EXPECT_EQ(read_pack_list_option(list, "resourcePacks"), c.list) << c.value.value_or("(none)");
  }
  // Quotes inside a name are escaped, so the value stays one JSON array on one line.
  EXPECT_EQ(pack_list_text({"vanilla", "file/a \"b\".zip"}), R"(["vanilla","file/a \"b\".zip"])");
  EXPECT_EQ(pack_list_text({}), "[]");
}

// Games are looked up by instance id, and an entry in the table is enough to count as running.
// Instance "b" has none and passes.
TEST(GameOptions, RefusedOnlyWhileTheInstancesGameRuns) {
  RunningGames games;
  games.add("a", std::make_shared<RunningGame>());
  auto refused = ensure_not_running(games, "a");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(),
            "Close the game first \u2014 Minecraft overwrites options.txt when it exits.");
  EXPECT_TRUE(ensure_not_running(games, "b"));
}

// There are two ways to read: the one for showing turns unreadable text into an empty list, while
// the one for changing fails. Writing back from an empty list would wipe out the user's options. A
// missing file is simply empty for both.
TEST(LineFiles, TextThatIsNotUtf8ReadsEmptyButIsNotChanged) {
  TempDir dir;
  const auto options = dir / "options.txt";
  EXPECT_TRUE(read_options_file(options).empty());
  auto missing = read_line_file_to_change(options, ':');
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->empty());

  // The bytes FF and FE occur nowhere in valid UTF-8, so one bad line makes the whole file
  // unreadable, the good fov line included.
  write_text(options, "fov:0.5\nlastServer:\xff\xfe\n");
  EXPECT_TRUE(read_options_file(options).empty());
  auto refused = read_line_file_to_change(options, ':');
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(),
            "options.txt isn't plain text Quarn can read, so it was left as it is.");

  const auto props = dir / "config" / "iris.properties";
  // C3 opens a two-byte UTF-8 character, but "(" is 28 and can't be its second byte, which lies
  // between 80 and BF.
  write_text(props, "shaderPack=\xc3(\n");
  EXPECT_TRUE(read_properties_file(props).empty());
  auto props_refused = read_properties_to_change(props);
  ASSERT_FALSE(props_refused);
  EXPECT_EQ(props_refused.error().display(),
            "iris.properties isn't plain text Quarn can read, so it was left as it is.");

  // Something there that can't be read as a file at all is no empty file either.
  std::filesystem::create_directories(dir / "folder" / "options.txt");
  EXPECT_FALSE(read_line_file_to_change(dir / "folder" / "options.txt", ':'));
}

// The config folder doesn't exist before the first write, so the writer has to create it. An empty
// list gives an empty file, not a missing one.
TEST(LineFiles, WriteReplacesTheFileAndMakesItsFolder) {
  TempDir dir;
  const auto props = dir / "config" / "iris.properties";
  ASSERT_TRUE(write_properties_file(props, {{"shaderPack", "X.zip"}, {"enableShaders", "true"}}));
  EXPECT_EQ(read_text(props), "shaderPack=X.zip\nenableShaders=true\n");
  ASSERT_TRUE(write_options_file(dir / "options.txt", {}));
  EXPECT_EQ(read_text(dir / "options.txt"), "");
}

}  // namespace
}  // namespace quarn
