#pragma once
// An event the native side sends the page, its name bound once to the type
// of its payload: every emit of it writes that type (emit() in
// platform/shell.hpp), and the page's types describe it from the same
// binding (ui/event_types.cpp, quarn-typegen).
//
//   inline constexpr Event<TaskInfo> kTaskUpdate{"task://update"};

#include <string_view>

namespace quarn {

template <class Payload>
struct Event {
  std::string_view name;
};

}  // namespace quarn
