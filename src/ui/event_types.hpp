#pragma once
// The events the native side sends the page, each described by the type its
// name is bound to (util/event.hpp), for the page's types (quarn-typegen).

#include <string>
#include <vector>

#include "util/json.hpp"

namespace quarn {

struct EventType {
  std::string name;
  json::TsFn payload;
};

const std::vector<EventType>& event_types();

}  // namespace quarn
