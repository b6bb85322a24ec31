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

}  // namespace quarn
