/*
 * Checks how JSON text becomes a tree of nodes, which texts are refused, and how a refusal is
 * worded and placed. The tests go from text through parse_document or parse_value, or from a
 * generic Value through from_value, and then look at the nodes, the value or the error. Columns
 * count bytes from 1, and a newline moves the place to column 0 of the next line. Nodes made from
 * a Value carry no position.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>

#include "util/json.hpp"

namespace quarn::json {
namespace {

// error is the complete expected message, place included, so a change of wording or of column
// fails the row.
struct SyntaxCase {
  std::string text;
  std::string error;
};

class SyntaxErrors : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(SyntaxErrors, WordedAndPlacedLikeTheReferenceReader) {
  auto doc = parse_document(GetParam().text);
  // Leaves the test before error() is asked of a result that holds a document.
  ASSERT_FALSE(doc) << GetParam().text;
  EXPECT_EQ(doc.error().text(), GetParam().error) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SyntaxErrors,
    ::testing::Values(
        SyntaxCase{"", "EOF while parsing a value at line 1 column 0"},
        SyntaxCase{"  ", "EOF while parsing a value at line 1 column 2"},
        SyntaxCase{"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        SyntaxCase{"{}x", "trailing characters at line 1 column 3"},
        SyntaxCase{"{\n  \"a\": 1\n}\n}", "trailing characters at line 4 column 1"},
        SyntaxCase{"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        SyntaxCase{"{\"a\":1\n", "EOF while parsing an object at line 2 column 0"},
        SyntaxCase{"{\"a\" 1}", "expected `:` at line 1 column 6"},
        SyntaxCase{"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        SyntaxCase{"{1:2}", "key must be a string at line 1 column 2"},
        SyntaxCase{"{\"a\":1,}", "trailing comma at line 1 column 8"},
        SyntaxCase{"{\"a\":}", "expected value at line 1 column 6"},
        SyntaxCase{"[1,]", "trailing comma at line 1 column 4"},
        SyntaxCase{"[1 2]", "expected `,` or `]` at line 1 column 4"},
        SyntaxCase{"[1", "EOF while parsing a list at line 1 column 2"},
        SyntaxCase{"01", "invalid number at line 1 column 2"},
        SyntaxCase{"-x", "invalid number at line 1 column 2"},
        SyntaxCase{"1.e5", "invalid number at line 1 column 3"},
        SyntaxCase{"1e400", "number out of range at line 1 column 5"},
        SyntaxCase{"[-1.5e309]", "number out of range at line 1 column 9"},
        SyntaxCase{"tru", "EOF while parsing a value at line 1 column 3"},
        SyntaxCase{"trux", "expected ident at line 1 column 4"},
        SyntaxCase{"\"ab", "EOF while parsing a string at line 1 column 3"},
        SyntaxCase{"\"a\\x\"", "invalid escape at line 1 column 4"},
        SyntaxCase{"\"a\nb\"",
                   "control character (\\u0000-\\u001F) found while parsing a string at line 2 "
                   "column 0"},
        SyntaxCase{"\"\\ud800\"", "unexpected end of hex escape at line 1 column 8"},
        SyntaxCase{"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        SyntaxCase{"\"\xFF\"", "invalid unicode code point at line 1 column 3"},
        SyntaxCase{std::string(128, '['), "recursion limit exceeded at line 1 column 128"}),
    // The error's wording without its place, plus the row, so that ctest lists
    // the same names in every build.
    [](const ::testing::TestParamInfo<SyntaxCase>& info) {
      // gtest wants unique names made of letters, digits and underscores. Row 7, "expected `:`",
      // becomes expected_7: the run of space, backquotes and colon gives one underscore, which is
      // cut before the index is added. Rows 0 and 1 share their wording, so only the index keeps
      // them apart.
      const std::string& error = info.param.error;
      std::string name;
      for (char c : error.substr(0, error.find(" at line"))) {
        // isalnum is undefined for negative char values, hence the cast.
        if (std::isalnum(static_cast<unsigned char>(c)))
          name += c;
        else if (!name.empty() && name.back() != '_')
          name += '_';
      }
      if (!name.empty() && name.back() == '_') name.pop_back();
      return name + "_" + std::to_string(info.index);
    });

// The kind follows from the spelling first: a point or an exponent makes a Float even for a whole
// value such as 2e1. Plain integers become UInt or, when negative, Int, and fall back to Float one
// step past the 64-bit limits. -0 is a Float because no integer can hold its sign. 1e-400 shrinks
// to 0.0 and is accepted, unlike 1e400 in the table above.
TEST(ParseDocument, NumbersKeepTheKindTheReaderGivesThem) {
  struct Case {
    const char* text;
    Node::Type type;
  };
  for (auto [text, type] :
       {Case{"20", Node::Type::UInt}, Case{"-5", Node::Type::Int}, Case{"20.0", Node::Type::Float},
        Case{"2e1", Node::Type::Float}, Case{"-0", Node::Type::Float},
        Case{"18446744073709551615", Node::Type::UInt},
        Case{"18446744073709551616", Node::Type::Float},
        Case{"-9223372036854775808", Node::Type::Int},
        Case{"-9223372036854775809", Node::Type::Float}, Case{"1e-400", Node::Type::Float}}) {
    auto doc = parse_document(text);
    ASSERT_TRUE(doc) << text;
    EXPECT_EQ(doc->type, type) << text;
    // The node keeps the number as it was spelled, so 2e1 stays "2e1".
    EXPECT_EQ(doc->text, text);
  }
  EXPECT_EQ(parse_document("18446744073709551615")->uint_value, UINT64_MAX);
  EXPECT_EQ(parse_document("-9223372036854775808")->int_value, INT64_MIN);
  // -0.0 == 0.0 is true, so only signbit can show that the sign survived.
  EXPECT_TRUE(std::signbit(parse_document("-0")->float_value));
  EXPECT_EQ(parse_document("1e-400")->float_value, 0.0);
  EXPECT_EQ(parse_document("0.1")->float_value, 0.1);
}

TEST(ParseDocument, KeepsRepeatedKeysInDocumentOrderAndDecodesEscapes) {
  auto doc =
      parse_document(" {\"b\": 1, \"a\": \"x\\u00e9\\ud83d\\ude00\\n\\/\", \"b\": [true, null]} ");
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->members.size(), 3u);
  EXPECT_EQ(doc->members[0].first, "b");
  EXPECT_EQ(doc->members[1].first, "a");
  EXPECT_EQ(doc->members[1].second.text, "x\xC3\xA9\xF0\x9F\x98\x80\n/");
  EXPECT_EQ(doc->members[2].first, "b");
  ASSERT_EQ(doc->members[2].second.items.size(), 2u);
  EXPECT_TRUE(doc->members[2].second.items[0].boolean);
  EXPECT_EQ(doc->members[2].second.items[1].type, Node::Type::Null);
}

// 127 is the deepest nesting that passes; the last row of the syntax table shows the 128th bracket
// failing.
TEST(ParseDocument, DeepButAllowedNestingParses) {
  std::string text = std::string(127, '[') + std::string(127, ']');
  EXPECT_TRUE(parse_document(text));
}

// Every object of the tree, each with one key end per member.
void expect_key_ends(const Node& n) {
  // key_ends runs parallel to members by index. Scalars and arrays pass too, since both lists are
  // empty there.
  EXPECT_EQ(n.key_ends.size(), n.members.size());
  for (const auto& item : n.items) expect_key_ends(item);
  for (const auto& [key, value] : n.members) expect_key_ends(value);
}

TEST(ParseDocument, ListsOfEveryLengthAtEveryDepthKeepTheirValues) {
  // Around the length from which a list is handed over whole.
  Value v = Value::array();
  for (int n : {0, 1, 2, 63, 64, 65, 300}) {
    Value obj = Value::object(), arr = Value::array();
    // Counting from 1000 gives the keys equal length, so their byte order is also their numeric
    // order and k1299 comes last.
    for (int i = 0; i < n; ++i) {
      obj["k" + std::to_string(1000 + i)] = {{"in", Value::array({i, Value::object()})}, {"n", i}};
      arr.push_back(Value::array({i, {{"x", Value::array({Value::array()})}}}));
    }
    v.push_back({{"arr", arr}, {"obj", obj}});
  }
  std::string text = v.dump();
  auto doc = parse_document(text);
  ASSERT_TRUE(doc);
  EXPECT_EQ(to_value(*doc), v);
  expect_key_ends(*doc);
  // The last entry is the one for n = 300, and its second member is "obj", since "arr" sorts
  // first.
  const Node& longest = doc->items.back().members[1].second;
  ASSERT_EQ(longest.members.size(), 300u);
  EXPECT_EQ(longest.members[299].first, "k1299");
  // dump() writes a single line, so an offset in the text maps directly to a column. rfind gives
  // the 0-based offset of the opening quote, and the quoted key is 7 bytes long, so adding 7 gives
  // the 1-based column of its closing quote.
  EXPECT_EQ(longest.key_ends[299].column, text.rfind("\"k1299\"") + 7);
}

TEST(ParseValue, GivesAGenericValueWithTheLastOfRepeatedKeys) {
  auto v = parse_value("{\"b\":1,\"a\":-0,\"b\":2.5}");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->size(), 2u);
  EXPECT_EQ((*v)["b"].get<double>(), 2.5);
  EXPECT_TRUE((*v)["a"].is_number_float());

  auto bad = parse_value("[1,]");
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().is(ErrorKind::Json));
  // The same wording and place that parse_document reports for this text.
  EXPECT_EQ(bad.error().detail(), "trailing comma at line 1 column 4");
}

TEST(FromValue, VisitsMembersInByteOrderWithoutPositions) {
  Value v = Value::parse(R"({"b":1,"B":-2,"a":[1.5,"x",null]})");
  Node n = from_value(v);
  ASSERT_EQ(n.type, Node::Type::Object);
  ASSERT_EQ(n.members.size(), 3u);
  EXPECT_EQ(n.members[0].first, "B");
  EXPECT_EQ(n.members[0].second.type, Node::Type::Int);
  EXPECT_EQ(n.members[1].first, "a");
  EXPECT_EQ(n.members[1].second.items[0].type, Node::Type::Float);
  EXPECT_EQ(n.members[2].second.type, Node::Type::UInt);
  EXPECT_EQ(n.end.line, 0u);
  // A non-negative value held as signed still counts as unsigned.
  EXPECT_EQ(from_value(Value(std::int64_t{5})).type, Node::Type::UInt);
}

}  // namespace
}  // namespace quarn::json
