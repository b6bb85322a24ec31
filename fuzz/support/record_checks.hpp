#pragma once
// What fuzz-b's targets check of a record once a reader accepted it: the
// writer's text reads back to the same text, and the two reading roads agree.

#include <string>
#include <string_view>

#include "support/check.hpp"
#include "util/json.hpp"

namespace quarn::fuzz {

// check.hpp's failure for properties that name themselves: what broke and
// the text that shows it.
[[noreturn]] inline void broken(const char* what, std::string_view detail = {}) {
  fail(what, "fuzz target", 0, detail);
}

inline void expect(bool holds, const char* what, std::string_view detail = {}) {
  if (!holds) broken(what, detail);
}

template <class M>
std::string written_as(const M& value) {
  json::Writer w;
  json::write_as(w, value);
  return w.take();
}

// Reads `n` as M on the text road; when it is accepted, the value road over
// the same document must accept it too, both must write the same text, and
// that text must read back to itself. Returns whether the text road accepted.
template <class M>
bool check_record_roads(const json::Node& n) {
  auto text_road = json::read_as<M>(n, json::Road::Text);
  if (!text_road) return false;
  const std::string out = written_as(*text_road);
  auto value_road = json::read_as<M>(json::from_value(json::to_value(n)), json::Road::Value);
  if (!value_road) broken("the value road refuses what the text road read", out);
  expect(written_as(*value_road) == out, "the two roads read different records", out);
  auto doc = json::parse_document(out);
  if (!doc) broken("the writer's text does not parse", out);
  auto again = json::read_as<M>(*doc, json::Road::Text);
  if (!again) broken("the writer's text does not read back", out);
  expect(written_as(*again) == out, "the record changed on its way through the writer", out);
  return true;
}

}  // namespace quarn::fuzz
