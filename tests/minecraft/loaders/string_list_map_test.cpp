/*
 * Checks the reader that turns a JSON file of string arrays into a map, and how it tells a
 * malformed document from a file it cannot open.
 */
#include "minecraft/loaders/string_list_map.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace quarn {
namespace {

using testing::TempDir;
using testing::write_text;

TEST(StringListMap, ReadsTheObjectWithTheLaterOfARepeatedKey) {
  TempDir dir;
  // JSON whitespace around the object is accepted. The second "b" replaces the first; the lists
  // are not merged.
  write_text(dir / "m.json", " \t\r\n{\"b\": [\"x\"], \"a\": [], \"b\": [\"y\", \"z\"]}\n\r\t ");
  auto map = read_string_list_map(dir / "m.json");
  ASSERT_TRUE(map) << map.error().display();
  EXPECT_EQ(*map, (StringListMap{{"a", {}}, {"b", {"y", "z"}}}));
}

TEST(StringListMap, OtherShapesAreJsonErrorsAndAMissingFileIsIo) {
  TempDir dir;
  // Trailing text, non-string elements, an empty file, a byte order mark and a vertical tab, which
  // is not JSON whitespace, are all refused.
  const char* bad[] = {
      R"({"a": []} x)", R"({"a": []}{})",   R"(["a"])", R"({"a": "b"})",
      R"({"a": [1]})",  R"({"a": [null]})", "",         "\xEF\xBB\xBF{}",
      "{\"a\": []}\v",
  };
  for (const char* text : bad) {
    write_text(dir / "m.json", text);
    auto map = read_string_list_map(dir / "m.json");
    ASSERT_FALSE(map) << text;
    EXPECT_EQ(map.error().kind(), ErrorKind::Json) << text;
  }
  auto missing = read_string_list_map(dir / "none.json");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::Io);
  EXPECT_TRUE(missing.error().display().starts_with("File error: "));
}

}  // namespace
}  // namespace quarn
