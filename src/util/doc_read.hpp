#pragma once
// Reading helpers shared by the game's document records: maps keyed by
// free text, where a repeated key keeps its last value.

#include <map>
#include <string>
#include <string_view>

#include "util/json.hpp"

namespace quarn {

// A JSON object read as a map of V; anything else is "invalid type ...,
// expected a map". A key given twice keeps its last value (text road: the
// later member; value road: the parsed value already kept only that one).
template <class V>
json::ReadResult<std::map<std::string, V>> read_map(const json::Node& n, json::Road road) {
  if (n.type != json::Node::Type::Object)
    return std::unexpected(json::invalid_type(n, "a map", road));
  std::map<std::string, V> out;
  for (const auto& [key, value] : n.members) {
    auto v = json::read_as<V>(value, road);
    if (!v) return std::unexpected(std::move(v.error()));
    out.insert_or_assign(key, std::move(*v));
  }
  return out;
}

template <class V>
json::ReadResult<std::optional<std::map<std::string, V>>> read_opt_map(const json::Node& n,
                                                                       json::Road road) {
  if (n.type == json::Node::Type::Null) return std::optional<std::map<std::string, V>>{};
  auto m = read_map<V>(n, road);
  if (!m) return std::unexpected(std::move(m.error()));
  return std::optional<std::map<std::string, V>>{std::move(*m)};
}

// The text of an error, for the program's Json error.
inline Error doc_error(const json::ReadError& e) {
  return json::to_error(e);
}

}  // namespace quarn
