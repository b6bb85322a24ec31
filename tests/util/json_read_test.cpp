/*
 * Checks how nodes are read into records, scalars, maps and lists, with tables of fields
 * describing the records. Text can arrive by two roads: parsed straight into nodes with positions,
 * or made into a generic Value first and then into nodes without them. The road passed to a reader
 * decides whether an error names its place. The roads also differ on repeated keys and on which of
 * several bad members is reported first, so many cases run on both and compare the outcomes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "util/json.hpp"

namespace quarn::json {
namespace {

// count defaults to 7 rather than 0, so a test can tell a default that was kept from a zero that
// was read.
struct Item {
  std::string name;
  std::uint32_t count = 7;
  std::optional<std::string> note;
  bool on = false;
};

// The order matters: a record given as an array fills the fields by their position here. The
// `true` makes name required, so `{}` fails with a missing field. The other fields keep their
// defaults when absent.
const std::vector<Field<Item>>& item_fields() {
  static const std::vector<Field<Item>> fields = {
      field("name", &Item::name, true),
      field("count", &Item::count),
      field("note", &Item::note),
      field("on", &Item::on),
  };
  return fields;
}

// Reading starts from Item{}, which supplies the values of absent members. The text "struct Item"
// is what error messages say was expected. The nested test below passes this function as the
// reader of a member.
ReadResult<Item> read_item(const Node& n, Road road) {
  return read_record(n, road, "struct Item", Item{}, item_fields());
}

// Reads `text` by either road: the text road straight from the text, the
// value road from the value a parser made of it first.
ReadResult<Item> item_from(std::string_view text, Road road) {
  if (road == Road::Text) {
    auto doc = parse_document(text);
    if (!doc) return std::unexpected(doc.error());
    return read_item(*doc, road);
  }
  return read_item(from_value(Value::parse(text)), road);
}

// Success turns into the word "accepted", so an unexpected success shows up as a plain text
// mismatch and error() is not asked of a good result.
std::string item_error(std::string_view text, Road road) {
  auto r = item_from(text, road);
  return r ? "accepted" : r.error().text();
}

// Keys match by exact case: "Name" holds a number and would fail as a string if it were taken for
// name. Unknown members are skipped whatever they hold, and null leaves the optional empty.
TEST(ReadRecord, ObjectFormTakesKnownKeysAndDefaults) {
  for (Road road : {Road::Text, Road::Value}) {
    auto r = item_from(R"({"Name":1,"extra":{"deep":[1,2]},"name":"x","note":null})", road);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->name, "x");
    EXPECT_EQ(r->count, 7u);
    EXPECT_FALSE(r->note);
  }
}

// Three elements for four fields: the one left over, on, is not required and keeps its default.
TEST(ReadRecord, ArrayFormFillsFieldsInOrder) {
  for (Road road : {Road::Text, Road::Value}) {
    auto r = item_from(R"(["x", 3, "n"])", road);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->name, "x");
    EXPECT_EQ(r->count, 3u);
    EXPECT_EQ(r->note, "n");
    EXPECT_FALSE(r->on);
  }
}

struct ErrorCase {
  const char* text;
  const char* on_text_road;
  const char* on_value_road;
};

// On the text road a wrong scalar is placed at its last byte: in `{"name":5}` the 5 is column 9. A
// wrong list or map is placed just before its opening bracket, so the `[` at column 21 is reported
// as column 20. An integer outside the range is an invalid value, as with 4294967296, one above
// the u32 limit, while another kind is an invalid type. Floats are shown by value, so 2e1 reads
// `20.0`.
TEST(ReadRecord, ErrorsOnBothRoads) {
  const ErrorCase cases[] = {
      {"{}", "missing field `name` at line 1 column 2", "missing field `name`"},
      {"[]", "invalid length 0, expected struct Item with 4 elements at line 1 column 2",
       "invalid length 0, expected struct Item with 4 elements"},
      {R"(["x",1,null,true,5])", "trailing characters at line 1 column 18",
       "invalid length 5, expected fewer elements in array"},
      {R"("x")", "invalid type: string \"x\", expected struct Item at line 1 column 3",
       "invalid type: string \"x\", expected struct Item"},
      {"null", "invalid type: null, expected struct Item at line 1 column 4",
       "invalid type: null, expected struct Item"},
      {R"({"name":5})", "invalid type: integer `5`, expected a string at line 1 column 9",
       "invalid type: integer `5`, expected a string"},
      {R"({"name":"x","count":[1]})", "invalid type: sequence, expected u32 at line 1 column 20",
       "invalid type: sequence, expected u32"},
      {R"({"name":"x","count":{}})", "invalid type: map, expected u32 at line 1 column 20",
       "invalid type: map, expected u32"},
      {R"({"name":"x","count":-1})",
       "invalid value: integer `-1`, expected u32 at line 1 column 22",
       "invalid value: integer `-1`, expected u32"},
      {R"({"name":"x","count":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 30",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"name":"x","count":5.0})",
       "invalid type: floating point `5.0`, expected u32 at line 1 column 23",
       "invalid type: floating point `5.0`, expected u32"},
      {R"({"name":"x","count":2e1})",
       "invalid type: floating point `20.0`, expected u32 at line 1 column 23",
       "invalid type: floating point `20.0`, expected u32"},
      {R"({"name":"x","on":"true"})",
       "invalid type: string \"true\", expected a boolean at line 1 column 23",
       "invalid type: string \"true\", expected a boolean"},
      {R"({"name":"x","note":false})",
       "invalid type: boolean `false`, expected a string at line 1 column 24",
       "invalid type: boolean `false`, expected a string"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(item_error(c.text, Road::Text), c.on_text_road) << c.text;
    EXPECT_EQ(item_error(c.text, Road::Value), c.on_value_road) << c.text;
  }
}

// Column 19 is the space before the colon; the second key's closing quote is at 18. On the value
// road the later "name" has already replaced the earlier one by the time the record is read.
TEST(ReadRecord, RepeatedKeyFailsOnlyOnTheTextRoad) {
  const char* text = R"({"name":"a","name" :"b"})";
  EXPECT_EQ(item_error(text, Road::Text), "duplicate field `name` at line 1 column 19");
  auto r = item_from(text, Road::Value);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->name, "b");
}

// Both on and count are bad. The text road meets on first, as written; the value road goes through
// the keys sorted, so count comes before on.
TEST(ReadRecord, FirstBadMemberIsInDocumentOrderOrInByteOrder) {
  const char* text = R"({"on":1,"count":"x","name":"n"})";
  EXPECT_EQ(item_error(text, Road::Text),
            "invalid type: integer `1`, expected a boolean at line 1 column 7");
  EXPECT_EQ(item_error(text, Road::Value), "invalid type: string \"x\", expected u32");
}

TEST(ReadRecord, NestedRecordErrorsKeepTheirOwnPosition) {
  struct Outer {
    Item item;
  };
  // The third argument reads the member with a function of its own; the last one makes the member
  // required.
  static const std::vector<Field<Outer>> fields = {field("item", &Outer::item, &read_item, true)};
  auto doc = parse_document("{\n  \"item\": [\"x\", \"y\"]\n}");
  ASSERT_TRUE(doc);
  auto r = read_record(*doc, Road::Text, "struct Outer", Outer{}, fields);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "invalid type: string \"y\", expected u32 at line 2 column 19");

  auto one = read_record(from_value(Value::array()), Road::Value, "struct Outer", Outer{}, fields);
  ASSERT_FALSE(one);
  // One field gives the singular "element", where Item's four give "elements".
  EXPECT_EQ(one.error().text(), "invalid length 0, expected struct Outer with 1 element");
}

TEST(Scalars, CountsAndTextsFollowTheStrictRules) {
  auto node = [](const char* text) { return *parse_document(text); };
  // message is the wording alone, so no place is compared here.
  auto err = [](auto r) { return r ? std::string("accepted") : r.error().message; };
  EXPECT_EQ(err(read_u64(node("5.0"), Road::Value, "usize")),
            "invalid type: floating point `5.0`, expected usize");
  EXPECT_EQ(err(read_u64(node("-1"), Road::Value, "usize")),
            "invalid value: integer `-1`, expected usize");
  // -0 was parsed as a float, so even a zero is refused as a count.
  EXPECT_EQ(err(read_u64(node("-0"), Road::Value, "usize")),
            "invalid type: floating point `-0.0`, expected usize");
  EXPECT_EQ(err(read_u64(node("1e20"), Road::Value, "usize")),
            "invalid type: floating point `1e20`, expected usize");
  EXPECT_EQ(*read_u64(node("18446744073709551615"), Road::Value), UINT64_MAX);
  EXPECT_EQ(err(read_string(node("null"), Road::Value)), "invalid type: null, expected a string");
  EXPECT_EQ(invalid_type(node(R"("a\"b\n\u0001")"), "a boolean", Road::Value).message,
            "invalid type: string \"a\\\"b\\n\\u{1}\", expected a boolean");
  EXPECT_EQ(err(read_string_list(node(R"(["a",1])"), Road::Value)),
            "invalid type: integer `1`, expected a string");
  EXPECT_EQ(err(read_string_list(node(R"("a")"), Road::Value)),
            "invalid type: string \"a\", expected a sequence");
  // One above the largest i64. It parses as an unsigned integer, so this is a value out of range
  // and not a wrong type.
  EXPECT_EQ(err(read_i64(node("9223372036854775808"), Road::Value)),
            "invalid value: integer `9223372036854775808`, expected i64");
  EXPECT_EQ(*read_i64(node("-3"), Road::Value), -3);
  EXPECT_EQ(err(read_f32(node("true"), Road::Value)), "invalid type: boolean `true`, expected f32");
}

// Unlike a record, a map accepts a repeated key even on the text road, and the later false
// replaces the earlier true. For an optional, null gives a good result holding nothing, which is
// why the result and the optional are checked separately.
TEST(ReadAs, MapsKeepTheLastOfARepeatedKeyAndValuesStayAsRead) {
  using Flags = std::map<std::string, bool>;
  const char* text = R"({"b":true,"a":false,"b":false})";
  auto by_text = read_as<Flags>(*parse_document(text), Road::Text);
  ASSERT_TRUE(by_text);
  EXPECT_EQ(*by_text, (Flags{{"a", false}, {"b", false}}));
  auto by_value = read_as<Flags>(from_value(Value::parse(text)), Road::Value);
  ASSERT_TRUE(by_value);
  EXPECT_EQ(*by_value, *by_text);
  auto wrong = read_as<Flags>(*parse_document(R"({"a":1})"), Road::Text);
  EXPECT_EQ(wrong.error().text(),
            "invalid type: integer `1`, expected a boolean at line 1 column 6");
  auto list = read_as<std::optional<Flags>>(*parse_document("[]"), Road::Text);
  // The place before the opening bracket is column 0 when the bracket is the first byte.
  EXPECT_EQ(list.error().text(), "invalid type: sequence, expected a map at line 1 column 0");
  auto absent = read_as<std::optional<Flags>>(*parse_document("null"), Road::Text);
  ASSERT_TRUE(absent);
  EXPECT_FALSE(*absent);

  auto kept =
      read_as<std::optional<Value>>(*parse_document(R"({"z":[1,"x"],"a":null})"), Road::Text);
  ASSERT_TRUE(kept && *kept);
  EXPECT_EQ(**kept, Value::parse(R"({"a":null,"z":[1,"x"]})"));
}

// 16777217 is 2^24 + 1, halfway between two floats, and rounds to the even one, 16777216. 1e39
// fits a double, so it parses, but it is beyond the largest float and becomes infinity instead of
// an error.
TEST(Scalars, F32TakesTheNearestValueAndOverflowsToInfinity) {
  auto f32 = [](const char* text) { return *read_f32(*parse_document(text), Road::Text); };
  EXPECT_EQ(f32("0.7"), 0.7f);
  EXPECT_EQ(f32("28"), 28.0f);
  EXPECT_EQ(f32("16777217"), 16777216.0f);
  EXPECT_EQ(f32("-2"), -2.0f);
  EXPECT_TRUE(std::isinf(f32("1e39")));
  EXPECT_EQ(f32("1e-50"), 0.0f);
}

// Here a repeated key is refused on the text road, placed at the second key's closing quote,
// column 21. Null does not count as an absent text and is refused like a number.
TEST(ReadTextMap, TakesTextsOnlyAndRefusesARepeatedKeyOnTheTextRoad) {
  auto doc = parse_document(R"({"sha1": "ab", "sha512": "cd"})");
  ASSERT_TRUE(doc);
  auto map = read_text_map(*doc, Road::Text);
  ASSERT_TRUE(map);
  EXPECT_EQ(*map, (TextMap{{"sha1", "ab"}, {"sha512", "cd"}}));

  auto repeated = parse_document(R"({"sha1": "ab", "sha1": "cd"})");
  ASSERT_TRUE(repeated);
  auto refused = read_text_map(*repeated, Road::Text);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "duplicate key `sha1` at line 1 column 21");

  for (const char* text : {R"({"sha1": 1})", R"(["ab"])", R"({"sha1": null})"}) {
    auto d = parse_document(text);
    ASSERT_TRUE(d);
    EXPECT_FALSE(read_text_map(*d, Road::Text)) << text;
  }
  EXPECT_TRUE(read_text_map(from_value(Value::parse(R"({"a": "b"})")), Road::Value));

  Writer w;
  write_text_map(w, TextMap{{"b", "2\n"}, {"a", "\""}});
  // The keys come out sorted, although b was given first.
  EXPECT_EQ(w.str(), R"({"a":"\"","b":"2\n"})");
}

}  // namespace
}  // namespace quarn::json
