/*
 * Reads and writes the rules attached to libraries and arguments, and decides whether they allow
 * an item on this machine. Each rule is tested against the operating system facts and the feature
 * flags, and those that apply set the verdict in turn.
 */
#include "minecraft/install/rules.hpp"

namespace quarn {

using json::Field;
using json::Node;
using json::Road;

namespace {

const std::vector<Field<OsRule>>& os_rule_fields() {
  static const std::vector<Field<OsRule>> fields{
      json::field("name", &OsRule::name),
      json::field("arch", &OsRule::arch),
      json::field("version", &OsRule::version),
  };
  return fields;
}

const std::vector<Field<Rule>>& rule_fields() {
  static const std::vector<Field<Rule>> fields{
      json::field("action", &Rule::action, true),
      json::field("os", &Rule::os),
      json::field("features", &Rule::features),
  };
  return fields;
}

}  // namespace

json::ReadResult<OsRule> read_node(const Node& n, Road road, std::type_identity<OsRule>) {
  return json::read_record(n, road, "struct OsRule", OsRule{}, os_rule_fields());
}

void write_node(json::Writer& w, const OsRule& os) {
  json::write_record(w, os, os_rule_fields());
}

json::ReadResult<Rule> read_node(const Node& n, Road road, std::type_identity<Rule>) {
  return json::read_record(n, road, "struct Rule", Rule{}, rule_fields());
}

void write_node(json::Writer& w, const Rule& rule) {
  json::write_record(w, rule, rule_fields());
}

namespace {

// An unknown feature counts as off, so a rule expecting it to be false can still apply, while one
// expecting true cannot.
bool feature_value(const FeatureFlags& f, const std::string& name) {
  if (name == "has_custom_resolution") return f.has_custom_resolution;
  if (name == "has_quick_plays_support") return f.has_quick_plays_support;
  if (name == "is_quick_play_singleplayer") return f.is_quick_play_singleplayer;
  if (name == "is_quick_play_multiplayer") return f.is_quick_play_multiplayer;
  return false;
}

// Every condition present must hold, and a rule with none applies everywhere.
bool rule_applies(const Rule& r, const FeatureFlags& features, const OsFacts& facts) {
  if (r.os) {
    if (r.os->name && *r.os->name != facts.os_name) return false;
    // "x86" marks the 32-bit builds; this program only runs as 64-bit.
    if (r.os->arch && *r.os->arch == "x86") return false;
  }
  if (r.features) {
    for (const auto& [name, expected] : *r.features)
      if (feature_value(features, name) != expected) return false;
  }
  return true;
}

}  // namespace

bool rules_allow(const std::optional<RuleList>& rules, const FeatureFlags& features,
                 const OsFacts& facts) {
  if (!rules || rules->empty()) return true;
  // Take an "allow" without conditions followed by a "disallow" for "osx". On "linux" only the
  // first applies and the item is allowed; on "osx" the second overrides it.
  bool verdict = false;
  for (const Rule& r : *rules)
    if (rule_applies(r, features, facts)) verdict = r.action == "allow";
  return verdict;
}

}  // namespace quarn
