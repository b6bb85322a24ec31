// Newer Modrinth versions of an instance's installed content.

#include "commands/args.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "content/updates.hpp"

namespace quarn {

namespace {

// Gets the content locks as well as the core context, and returns the updates without a task. It
// is registered as Runs::Async because it asks an online service.
Result<std::vector<ContentUpdate>> check_updates_command(AppState& state,
                                                         const ContentKindArgs& args) {
  return check_updates(core(state), *state.content_locks, args.id, args.project_type);
}

}  // namespace

void add_update_commands(CommandTable& table) {
  table.add("check_updates", Runs::Async, check_updates_command);
}

}  // namespace quarn
