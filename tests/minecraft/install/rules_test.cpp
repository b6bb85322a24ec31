/*
 * Checks what a rule list decides and how it is written. Each list is read from JSON text, then
 * judged twice by rules_allow: with fixed Windows facts and with those of the machine running the
 * test. The last test sends a list through the pretty and the compact writer and back through the
 * same reader, so reading and writing must agree on absent parts.
 */
#include "minecraft/install/rules.hpp"

#include <gtest/gtest.h>

#include "support/os_facts_fixtures.hpp"

namespace quarn {
namespace {

// JSON null gives an empty optional and [] an empty list; the cases below expect both to allow.
std::optional<RuleList> rules(const char* text) {
  auto doc = json::parse_document(text);
  auto r = json::read_as<std::optional<RuleList>>(*doc, json::Road::Text);
  EXPECT_TRUE(r) << text;
  return *r;
}

// The linux column holds on 64-bit x86 Linux only, since the cases expect arch x86_64 to match
// there and x86 not to.
struct Case {
  const char* rules;
  bool windows;  // verdict with Windows facts, all features off
  bool linux;    // verdict with this machine's facts
};

TEST(Rules, VerdictsOnBothPlatforms) {
  // The last matching rule decides, and a non-empty list starts from refusal: a lone disallow for
  // osx still refuses on both platforms. Names and actions are case-sensitive, so "Windows" and
  // "Allow" match nothing. An empty arch sets no condition, and an unknown feature counts as off,
  // so asking for false matches it.
  const Case cases[] = {
      {"null", true, true},
      {"[]", true, true},
      {R"([{"action":"allow"}])", true, true},
      {R"([{"action":"allow"},{"action":"disallow","os":{"name":"windows"}}])", false, true},
      {R"([{"action":"allow"},{"action":"disallow","os":{"name":"linux"}}])", true, false},
      {R"([{"action":"disallow","os":{"name":"osx"}}])", false, false},
      {R"([{"action":"allow","os":{"name":"Windows"}}])", false, false},
      {R"([{"action":"allow","os":{"name":"windows","version":"^10\\."}}])", true, false},
      {R"([{"action":"allow","os":{"name":"linux"}}])", false, true},
      {R"([{"action":"allow","os":{}}])", true, true},
      {R"([{"action":"allow","os":{"arch":"x86"}}])", false, false},
      {R"([{"action":"allow","os":{"arch":""}}])", true, true},
      {R"([{"action":"allow","os":{"arch":"x86_64"}}])", true, true},
      {R"([{"action":"allow","features":{"has_custom_resolution":true}}])", false, false},
      {R"([{"action":"allow","features":{"unknown_flag":false}}])", true, true},
      {R"([{"action":"allow","features":{"unknown_flag":true}}])", false, false},
      {R"([{"action":"allow","features":{}}])", true, true},
      {R"([{"action":"Allow"}])", false, false},
      {R"([["allow"]])", true, true},
  };
  for (const auto& c : cases) {
    auto list = rules(c.rules);
    EXPECT_EQ(rules_allow(list, {}, testing::windows_facts()), c.windows) << c.rules;
    EXPECT_EQ(rules_allow(list, {}), c.linux) << c.rules;
  }
}

TEST(Rules, FeatureFlagsDecide) {
  auto list = rules(R"([{"action":"allow","features":{"has_custom_resolution":true}}])");
  FeatureFlags f;
  f.has_custom_resolution = true;
  EXPECT_TRUE(rules_allow(list, f));
  f.has_custom_resolution = false;
  // Another flag being on must not stand in for the one the rule asks for.
  f.is_quick_play_multiplayer = true;
  EXPECT_FALSE(rules_allow(list, f));
}

TEST(Rules, WrittenWithAllThreeKeysAndReadBack) {
  // The features are given as b, a, and the compact text below expects a, b: they are written in
  // key order.
  auto list = rules(
      R"([{"action":"allow"},{"action":"disallow","os":{"arch":"x86"},"features":{"b":true,"a":false}}])");
  json::Writer w(json::Writer::Style::Pretty);
  json::write_as(w, *list);
  std::string text = w.str();
  EXPECT_NE(text.find("\"action\": \"allow\",\n    \"os\": null,\n    \"features\": null"),
            std::string::npos)
      << text;
  // The nulls written for an absent os or features must read back as absent, or the lists would
  // differ.
  EXPECT_EQ(rules(text.c_str()), list);
  json::Writer compact;
  json::write_as(compact, *list);
  EXPECT_EQ(compact.str(),
            R"([{"action":"allow","os":null,"features":null},{"action":"disallow",)"
            R"("os":{"name":null,"arch":"x86","version":null},"features":{"a":false,"b":true}}])");
  EXPECT_EQ(rules(compact.str().c_str()), list);
}

}  // namespace
}  // namespace quarn
