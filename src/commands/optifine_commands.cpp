// The skins page's OptiFine cape and the button that opens OptiFine's cape
// editor.

#include "auth/refresh.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "optifine/optifine_cape.hpp"

namespace quarn {

namespace {

Result<std::optional<std::string>> optifine_cape_command(AppState& state, const NoArgs&) {
  return optifine_cape(core(state));
}

Result<std::nullptr_t> open_optifine_cape_editor_command(AppState& state, const NoArgs&) {
  TRY(open_optifine_cape_editor(accounts(state)));
  return nullptr;
}

}  // namespace

void add_optifine_commands(CommandTable& table) {
  table.add("optifine_cape", Runs::Async, optifine_cape_command);
  table.add("open_optifine_cape_editor", Runs::Async, open_optifine_cape_editor_command);
}

}  // namespace quarn
