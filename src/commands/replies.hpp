#pragma once
// Reply bodies that many commands give.

#include <string>
#include <string_view>

#include "util/json.hpp"

namespace quarn {

// null: a command with nothing to answer.
inline std::string null_reply() {
  json::Writer w;
  w.null();
  return w.take();
}

// One text as a JSON string.
inline std::string text_reply(std::string_view text) {
  json::Writer w;
  w.value(text);
  return w.take();
}

// A value as json::write_as writes it: a record by its table, a list of
// them, a text, a number.
template <class R>
std::string json_reply(const R& value) {
  json::Writer w;
  json::write_as(w, value);
  return w.take();
}

}  // namespace quarn
