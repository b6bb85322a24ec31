// Newer Modrinth versions of an instance's installed content.

#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "content/updates.hpp"

namespace quarn {

namespace {

Result<std::string> check_updates_command(AppState& state, const Args& args) {
  auto id = TRY(args.text("id"));
  auto kind = TRY(args.text("projectType"));
  auto rows = TRY(check_updates(core(state), *state.content_locks, id, kind));
  return content_updates_text(rows);
}

}  // namespace

void add_update_commands(CommandTable& table) {
  table.add("check_updates", Runs::Async, check_updates_command,
            {returns<std::vector<ContentUpdate>>(),
             {arg<std::string>("id"), arg<std::string>("projectType")}});
}

}  // namespace quarn
