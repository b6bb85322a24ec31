#include "ui/event_types.hpp"

#include "auth/accounts.hpp"
#include "content/apply_plan.hpp"
#include "memories/memory.hpp"
#include "minecraft/launch/game_events.hpp"
#include "minecraft/launch/game_output.hpp"
#include "state/settings.hpp"
#include "tasks/task.hpp"
#include "ui/window_events.hpp"
#include "update/install.hpp"

namespace quarn {

namespace {

template <class P>
EventType event(std::string_view name) {
  return EventType{std::string(name), &json::ts_type<P>};
}

}  // namespace

const std::vector<EventType>& event_types() {
  static const std::vector<EventType> events{
      event<TaskInfo>("task://update"),
      event<Settings>("settings://changed"),
      event<ContentChanged>("content://changed"),
      // The instances' list changed (a modpack became one); the page asks again.
      event<std::nullptr_t>("instances://changed"),
      event<GameLogBatch>("game://log"),
      event<GameStarted>("game://started"),
      event<GameExited>("game://exited"),
      event<Memory>("memory://added"),
      event<Memory>("memory://updated"),
      event<Account>("auth://success"),
      // The error's text, as a failed command's.
      event<std::string>("auth://error"),
      event<UpdateProgress>("updater://progress"),
      event<WindowSize>(kResizedEvent),
      event<FileDrop>(kFileDropEvent),
  };
  return events;
}

}  // namespace quarn
