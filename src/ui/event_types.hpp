#pragma once
// The events the native side sends the page, with their payloads' types, in
// one table for the page's types (quarn-typegen).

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
