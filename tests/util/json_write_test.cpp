/*
 * Checks the JSON text that is written: number formats, the Writer's two layouts and its escapes,
 * whole records written through field tables, and sorted dumps of a generic Value. The record
 * tests rest on Part and Whole, whose tables serve writing and reading alike. This lets one test
 * write a record, read it back by both roads and compare it with the original.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "util/json.hpp"

namespace quarn::json {
namespace {

// Whole numbers get ".0", so they read back as floats. Plain digits are used from 0.000001 up to
// 1e12 in these rows; 1e-7 and 1e13 switch to an exponent. JSON has no infinity or NaN, so both
// become null.
TEST(FormatFloat, ShortestTextInTheFilesLayout) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::pair<float, const char*> cases[] = {
      {0.7f, "0.7"},
      {1.0f, "1.0"},
      {1e-7f, "1e-7"},
      {0.64f, "0.64"},
      {0.3f, "0.3"},
      {0.9f, "0.9"},
      {0.000001f, "0.000001"},
      {0.00001f, "0.00001"},
      {1.5e-7f, "1.5e-7"},
      {100.0f, "100.0"},
      {-2.5f, "-2.5"},
      {123456.5f, "123456.5"},
      {1e12f, "1000000000000.0"},
      {1e13f, "1e13"},
      {3.4028235e38f, "3.4028235e38"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {inf, "null"},
      {std::nanf(""), "null"},
  };
  for (auto [f, text] : cases) EXPECT_EQ(format_float(f), text) << text;
}

TEST(FormatDouble, ShortestTextInTheFilesLayout) {
  const std::pair<double, const char*> cases[] = {
      {0.7, "0.7"},
      {5.0, "5.0"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e-5, "0.00001"},
      {1e-6, "1e-6"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {18446744073709551616.0, "1.8446744073709552e19"},
      {-1.25e-300, "-1.25e-300"},
      {0.7f, "0.699999988079071"},
  };
  for (auto [d, text] : cases) EXPECT_EQ(format_double(d), text) << text;
}

TEST(Writer, CompactAndPrettyLayouts) {
  // The same calls feed both writers, so any difference between the two texts comes from the style
  // alone.
  auto build = [](Writer& w) {
    w.begin_object();
    w.member("a", 1);
    w.key("list").begin_array().value(true).null().value(std::uint64_t{18446744073709551615u});
    w.begin_object().end_object().end_array();
    w.key("empty").begin_array().end_array();
    w.member("f", 0.7f);
    w.member("opt", std::optional<std::string>{});
    // raw text is copied as given, so it stays compact even in the pretty layout. It still counts
    // as the key's value for commas and indentation.
    w.key("raw").raw("{\"x\":[1]}");
    w.end_object();
  };
  Writer compact;
  build(compact);
  EXPECT_EQ(compact.str(),
            R"({"a":1,"list":[true,null,18446744073709551615,{}],"empty":[],"f":0.7,"opt":null,)"
            R"("raw":{"x":[1]}})");
  Writer pretty(Writer::Style::Pretty);
  build(pretty);
  EXPECT_EQ(pretty.str(),
            "{\n"
            "  \"a\": 1,\n"
            "  \"list\": [\n"
            "    true,\n"
            "    null,\n"
            "    18446744073709551615,\n"
            "    {}\n"
            "  ],\n"
            "  \"empty\": [],\n"
            "  \"f\": 0.7,\n"
            "  \"opt\": null,\n"
            "  \"raw\": {\"x\":[1]}\n"
            "}");
}

TEST(Writer, EscapesOnlyQuoteBackslashAndControlCharacters) {
  Writer w;
  w.value(std::string_view("\"\\\b\t\n\f\r\x01\x1f/\xC3\xA9\x7f", 13));
  EXPECT_EQ(w.str(), "\"\\\"\\\\\\b\\t\\n\\f\\r\\u0001\\u001f/\xC3\xA9\x7f\"");
  Writer nul;
  // The length is given because a NUL would otherwise end the literal after the "a".
  nul.value(std::string_view("a\0b", 3));
  EXPECT_EQ(nul.str(), "\"a\\u0000b\"");
}

// A record of every kind of member the toolkit writes, with a nested record
// found by ADL.
struct Part {
  std::string name;
  std::optional<std::uint64_t> size;
  // Needed by the == of Whole, which compares its part and parts through this one.
  bool operator==(const Part&) const = default;
};

const std::vector<Field<Part>>& part_fields() {
  static const std::vector<Field<Part>> fields = {field("name", &Part::name, true),
                                                  field("size", &Part::size)};
  return fields;
}

// The unused type_identity argument selects the overload: Part appears otherwise only in the
// return type, which cannot tell overloads apart.
ReadResult<Part> read_node(const Node& n, Road road, std::type_identity<Part>) {
  return read_record(n, road, "struct Part", Part{}, part_fields());
}

// Passes no policy for absent optionals, so a Part writes its size as null even inside a table
// that omits them.
void write_node(Writer& w, const Part& p) {
  write_record(w, p, part_fields());
}

struct Whole {
  std::int64_t when = -3;
  std::uint32_t count = 7;
  float ratio = 0.7f;
  double exact = 0.1;
  bool on = true;
  std::optional<Part> part;
  std::vector<Part> parts;
  std::map<std::string, bool> flags;
  std::optional<std::string> note;
  std::optional<Value> extra;
  bool operator==(const Whole&) const = default;
};

// The order here is the order of the keys in the written text.
const std::vector<Field<Whole>>& whole_fields() {
  static const std::vector<Field<Whole>> fields = {
      field("when", &Whole::when),   field("count", &Whole::count), field("ratio", &Whole::ratio),
      field("exact", &Whole::exact), field("on", &Whole::on),       field("part", &Whole::part),
      field("parts", &Whole::parts), field("flags", &Whole::flags), field("note", &Whole::note),
      field("extra", &Whole::extra),
  };
  return fields;
}

// Each member differs from its default, so one that was not written or not read cannot pass
// unnoticed in the round trip. The values sit at limits or need care: the smallest i64, the
// largest u32 and u64, floats with exponents, a quote and a newline.
Whole rich_whole() {
  Whole w;
  w.when = INT64_MIN;
  w.count = 4294967295u;
  w.ratio = 1e-7f;
  w.exact = 1e16;
  w.on = false;
  w.part = Part{"p\"q", 18446744073709551615u};
  w.parts = {Part{"a", std::nullopt}, Part{"", 0}};
  w.flags = {{"z", true}, {"a", false}};
  w.note = "line\nend";
  w.extra = Value::parse(R"({"b":[1,null],"a":1e-7})");
  return w;
}

std::string written(const Whole& v, Writer::Style style, Absent absent) {
  Writer w(style);
  write_record(w, v, whole_fields(), absent);
  return w.take();
}

TEST(WriteRecord, AbsentOptionalsAreNullOrLeftOutAsTheTableSays) {
  EXPECT_EQ(written(Whole{}, Writer::Style::Compact, Absent::Null),
            R"({"when":-3,"count":7,"ratio":0.7,"exact":0.1,"on":true,"part":null,"parts":[],)"
            R"("flags":{},"note":null,"extra":null})");
  // Only empty optionals are left out; the empty parts and flags are still written.
  EXPECT_EQ(written(Whole{}, Writer::Style::Compact, Absent::Omit),
            R"({"when":-3,"count":7,"ratio":0.7,"exact":0.1,"on":true,"parts":[],"flags":{}})");
  // The policy is the table's own: a nested record writes its nulls.
  Whole nested;
  nested.part = Part{"x", std::nullopt};
  EXPECT_EQ(written(nested, Writer::Style::Compact, Absent::Omit),
            R"({"when":-3,"count":7,"ratio":0.7,"exact":0.1,"on":true,)"
            R"("part":{"name":"x","size":null},"parts":[],"flags":{}})");
}

TEST(WriteRecord, EveryKindOfMemberInBothStyles) {
  EXPECT_EQ(written(rich_whole(), Writer::Style::Compact, Absent::Null),
            R"({"when":-9223372036854775808,"count":4294967295,"ratio":1e-7,"exact":1e16,)"
            R"("on":false,"part":{"name":"p\"q","size":18446744073709551615},)"
            R"("parts":[{"name":"a","size":null},{"name":"","size":0}],)"
            R"("flags":{"a":false,"z":true},"note":"line\nend","extra":{"a":1e-7,"b":[1,null]}})");
  // No optional of the outer record is empty, so Omit drops nothing here, while the first part
  // keeps its null size. Unlike raw text, the generic Value in extra is indented along with the
  // rest.
  EXPECT_EQ(written(rich_whole(), Writer::Style::Pretty, Absent::Omit),
            "{\n"
            "  \"when\": -9223372036854775808,\n"
            "  \"count\": 4294967295,\n"
            "  \"ratio\": 1e-7,\n"
            "  \"exact\": 1e16,\n"
            "  \"on\": false,\n"
            "  \"part\": {\n"
            "    \"name\": \"p\\\"q\",\n"
            "    \"size\": 18446744073709551615\n"
            "  },\n"
            "  \"parts\": [\n"
            "    {\n"
            "      \"name\": \"a\",\n"
            "      \"size\": null\n"
            "    },\n"
            "    {\n"
            "      \"name\": \"\",\n"
            "      \"size\": 0\n"
            "    }\n"
            "  ],\n"
            "  \"flags\": {\n"
            "    \"a\": false,\n"
            "    \"z\": true\n"
            "  },\n"
            "  \"note\": \"line\\nend\",\n"
            "  \"extra\": {\n"
            "    \"a\": 1e-7,\n"
            "    \"b\": [\n"
            "      1,\n"
            "      null\n"
            "    ]\n"
            "  }\n"
            "}");
}

// Two records, two styles and two policies give eight texts, each read by both roads. Omitted keys
// come back because reading starts from Whole{}, whose optionals are empty, and a written null
// also reads as an empty optional. For extra this means an absent Value, not one holding null.
TEST(WriteRecord, WrittenTextReadsBackEqualOnBothRoads) {
  for (const Whole& v : {Whole{}, rich_whole()}) {
    for (auto style : {Writer::Style::Compact, Writer::Style::Pretty}) {
      for (auto absent : {Absent::Null, Absent::Omit}) {
        const std::string text = written(v, style, absent);
        auto doc = parse_document(text);
        ASSERT_TRUE(doc) << text;
        auto by_text = read_record(*doc, Road::Text, "struct Whole", Whole{}, whole_fields());
        ASSERT_TRUE(by_text) << by_text.error().text();
        EXPECT_EQ(*by_text, v) << text;
        auto by_value = read_record(from_value(Value::parse(text)), Road::Value, "struct Whole",
                                    Whole{}, whole_fields());
        ASSERT_TRUE(by_value) << by_value.error().text();
        EXPECT_EQ(*by_value, v) << text;
      }
    }
  }
}

// write_members adds no braces, so the caller must open and close the object. Its members share
// the commas with those written before and after it.
TEST(WriteMembers, GoIntoAnObjectTheCallerOpened) {
  Writer w;
  w.begin_object().member("first", 1);
  write_members(w, Part{"n", 2}, part_fields());
  w.member("last", true).end_object();
  EXPECT_EQ(w.str(), R"({"first":1,"name":"n","size":2,"last":true})");
}

// w comes before x although the text has them the other way round, so nested objects are sorted
// too. An empty list stays on one line.
TEST(DumpSortedPretty, SortsKeysAndUsesOurFloats) {
  Value v = Value::parse(R"({"b":1,"a":[],"c":{"x":1e-7,"w":-3}})");
  EXPECT_EQ(dump_sorted_pretty(v),
            "{\n  \"a\": [],\n  \"b\": 1,\n  \"c\": {\n    \"w\": -3,\n    \"x\": 1e-7\n  }\n}");
}

}  // namespace
}  // namespace quarn::json
