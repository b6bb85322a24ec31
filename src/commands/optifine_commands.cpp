// The skins page's OptiFine cape and the button that opens OptiFine's cape
// editor.

#include "auth/refresh.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "commands/replies.hpp"
#include "optifine/optifine_cape.hpp"

namespace quarn {

namespace {

Result<std::string> optifine_cape_command(AppState& state, const Args&) {
  auto cape = TRY(optifine_cape(core(state)));
  json::Writer w;
  w.value(cape);
  return w.take();
}

Result<std::string> open_optifine_cape_editor_command(AppState& state, const Args&) {
  TRY(open_optifine_cape_editor(accounts(state)));
  return null_reply();
}

}  // namespace

void add_optifine_commands(CommandTable& table) {
  table.add("optifine_cape", Runs::Async, optifine_cape_command,
            {returns<std::optional<std::string>>()});
  table.add("open_optifine_cape_editor", Runs::Async, open_optifine_cape_editor_command,
            {returns<std::nullptr_t>()});
}

}  // namespace quarn
