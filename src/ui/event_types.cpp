/*
 * Lists events by name, each with the function that describes its payload's type.
 */
#include "ui/event_types.hpp"

#include "auth/device_code.hpp"
#include "content/apply_plan.hpp"
#include "memories/memory.hpp"
#include "minecraft/launch/game_events.hpp"
#include "minecraft/launch/game_output.hpp"
#include "modpack/install.hpp"
#include "state/settings_store.hpp"
#include "tasks/task.hpp"
#include "ui/window_events.hpp"
#include "update/install.hpp"

namespace quarn {

namespace {

// P is deduced from the event constant, so a name can't be paired with another event's payload
// type. The function's address is stored, not called.
template <class P>
EventType described(const Event<P>& event) {
  return EventType{std::string(event.name), &json::ts_type<P>};
}

}  // namespace

const std::vector<EventType>& event_types() {
  // Built on the first call, which C++ makes thread-safe; later calls return the same vector.
  static const std::vector<EventType> events{
      described(kTaskUpdate),       described(kSettingsChanged), described(kContentChanged),
      described(kInstancesChanged), described(kGameLog),         described(kGameStarted),
      described(kGameExited),       described(kMemoryAdded),     described(kMemoryUpdated),
      described(kSignInSucceeded),  described(kSignInFailed),    described(kUpdateProgress),
      described(kWindowResized),    described(kFileDropped),
  };
  return events;
}

}  // namespace quarn
