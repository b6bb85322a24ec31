/*
 * Collects TypeScript interfaces and aliases in the order their names are first met, and builds
 * the type expressions that refer to them. begin() claims a name once, and define() or alias()
 * then fills that entry. The functions returning a TsFn register nothing themselves: their
 * closures do so when called with a sink.
 */
#include "util/json_ts.hpp"

#include <algorithm>

namespace quarn::json {

bool TsSink::begin(std::string_view name) {
  if (std::any_of(interfaces_.begin(), interfaces_.end(),
                  [&](const TsInterface& i) { return i.name == name; }))
    return false;
  // The slot is taken before the members are described, so a record that
  // holds itself refers to the one interface.
  interfaces_.push_back(TsInterface{std::string(name), {}, {}, {}});
  return true;
}

// Searches by name instead of using back(), since describing the members may have pushed other
// interfaces meanwhile. A name begin() has not taken matches nothing.
void TsSink::define(std::string_view name, std::vector<TsMember> members) {
  for (TsInterface& i : interfaces_)
    if (i.name == name) i.members = std::move(members);
}

std::string TsSink::alias(std::string_view name, std::string type, std::string doc) {
  if (begin(name)) {
    // back() is the entry begin() just pushed. On a repeat, the first type and comment stay.
    interfaces_.back().alias = std::move(type);
    interfaces_.back().doc = std::move(doc);
  }
  return std::string(name);
}

void TsSink::fault(std::string text) {
  if (std::find(faults_.begin(), faults_.end(), text) == faults_.end())
    faults_.push_back(std::move(text));
}

TsFn ts_text(std::string type) {
  return [type = std::move(type)](TsSink&) { return type; };
}

TsFn ts_named(std::string name, std::string type) {
  return [name = std::move(name), type = std::move(type)](TsSink& ts) {
    return ts.alias(name, type, "");
  };
}

std::string ts_literals(std::initializer_list<std::string_view> values) {
  return ts_literals_of(values);
}

std::string ts_array(const std::string& element) {
  // [] binds tighter than |, so "a | b" must become "(a | b)[]".
  if (element.find('|') != std::string::npos) return "(" + element + ")[]";
  return element + "[]";
}

std::string ts_nullable(const std::string& element) {
  return element + " | null";
}

TsFn ts_document(std::string name, std::string what) {
  return [name = std::move(name), what = std::move(what)](TsSink& ts) {
    return ts.alias(name, "unknown", what + ", passed on as it came: no fixed record of ours");
  };
}

}  // namespace quarn::json
