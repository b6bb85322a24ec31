#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "util/json.hpp"

namespace quarn::json {
namespace {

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
  auto build = [](Writer& w) {
    w.begin_object();
    w.member("a", 1);
    w.key("list").begin_array().value(true).null().value(std::uint64_t{18446744073709551615u});
    w.begin_object().end_object().end_array();
    w.key("empty").begin_array().end_array();
    w.member("f", 0.7f);
    w.member("opt", std::optional<std::string>{});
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
  nul.value(std::string_view("a\0b", 3));
  EXPECT_EQ(nul.str(), "\"a\\u0000b\"");
}

TEST(DumpSortedPretty, SortsKeysAndUsesOurFloats) {
  Value v = Value::parse(R"({"b":1,"a":[],"c":{"x":1e-7,"w":-3}})");
  EXPECT_EQ(dump_sorted_pretty(v),
            "{\n  \"a\": [],\n  \"b\": 1,\n  \"c\": {\n    \"w\": -3,\n    \"x\": 1e-7\n  }\n}");
}

}  // namespace
}  // namespace quarn::json
