#include "minecraft/install/rules.hpp"

#include "util/doc_read.hpp"

namespace quarn {

using json::Field;
using json::Node;
using json::Road;

json::ReadResult<OsRule> read_node(const Node& n, Road road, std::type_identity<OsRule>) {
  static const std::vector<Field<OsRule>> fields{
      json::field("name", &OsRule::name),
      json::field("arch", &OsRule::arch),
      json::field("version", &OsRule::version),
  };
  return json::read_record(n, road, "struct OsRule", OsRule{}, fields);
}

json::ReadResult<Rule> read_node(const Node& n, Road road, std::type_identity<Rule>) {
  static const std::vector<Field<Rule>> fields{
      json::field("action", &Rule::action, true),
      json::field("os", &Rule::os),
      json::field("features", &Rule::features, &read_opt_map<bool>),
  };
  return json::read_record(n, road, "struct Rule", Rule{}, fields);
}

json::ReadResult<std::optional<RuleList>> read_rules(const Node& n, Road road) {
  return json::read_as<std::optional<RuleList>>(n, road);
}

void write_rules(json::Writer& w, const RuleList& rules) {
  w.begin_array();
  for (const Rule& r : rules) {
    w.begin_object().member("action", r.action).key("os");
    if (r.os) {
      w.begin_object()
          .member("name", r.os->name)
          .member("arch", r.os->arch)
          .member("version", r.os->version)
          .end_object();
    } else {
      w.null();
    }
    w.key("features");
    if (r.features) {
      w.begin_object();
      for (const auto& [name, on] : *r.features) w.member(name, on);
      w.end_object();
    } else {
      w.null();
    }
    w.end_object();
  }
  w.end_array();
}

namespace {

bool feature_value(const FeatureFlags& f, const std::string& name) {
  if (name == "has_custom_resolution") return f.has_custom_resolution;
  if (name == "has_quick_plays_support") return f.has_quick_plays_support;
  if (name == "is_quick_play_singleplayer") return f.is_quick_play_singleplayer;
  if (name == "is_quick_play_multiplayer") return f.is_quick_play_multiplayer;
  return false;
}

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
  bool verdict = false;
  for (const Rule& r : *rules)
    if (rule_applies(r, features, facts)) verdict = r.action == "allow";
  return verdict;
}

}  // namespace quarn
