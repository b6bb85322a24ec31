#pragma once
// Version rules: the conditions that the game's documents attach to
// libraries and arguments, and their evaluation for this machine.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/os_facts.hpp"
#include "util/json.hpp"

namespace quarn {

struct OsRule {
  std::optional<std::string> name;
  std::optional<std::string> arch;
  std::optional<std::string> version;  // kept and written back, never evaluated
  bool operator==(const OsRule&) const = default;
};

struct Rule {
  std::string action;
  std::optional<OsRule> os;
  std::optional<std::map<std::string, bool>> features;
  bool operator==(const Rule&) const = default;
};

using RuleList = std::vector<Rule>;

struct FeatureFlags {
  bool has_custom_resolution = false;
  bool has_quick_plays_support = false;
  bool is_quick_play_singleplayer = false;
  bool is_quick_play_multiplayer = false;
};

// Written with exactly "action", "os", "features" (null when absent).
json::ReadResult<Rule> read_node(const json::Node& n, json::Road road, std::type_identity<Rule>);
void write_node(json::Writer& w, const Rule& rule);
json::ReadResult<OsRule> read_node(const json::Node& n, json::Road road,
                                   std::type_identity<OsRule>);
void write_node(json::Writer& w, const OsRule& os);

// True when the item that carries the rules applies here: an absent or empty
// list allows; otherwise the last rule that applies decides, and a list in
// which none applies refuses.
bool rules_allow(const std::optional<RuleList>& rules, const FeatureFlags& features,
                 const OsFacts& facts = os_facts());

}  // namespace quarn
