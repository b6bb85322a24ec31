// The name-change dialog: whether the name may change, which names are free,
// and the change.

#include "auth/refresh.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "skins/names.hpp"
#include "skins/profile_view.hpp"

namespace quarn {

namespace {

Result<std::string> name_change_info_command(AppState& state, const Args&) {
  auto info = TRY(name_change_info(accounts(state)));
  return name_change_info_json(info);
}

Result<std::string> check_names_command(AppState& state, const Args& args) {
  auto names = TRY(args.texts("names"));
  auto want = TRY(args.count("want"));
  auto result = TRY(check_names(accounts(state), names, want));
  return name_check_json(result);
}

Result<std::string> change_name_command(AppState& state, const Args& args) {
  auto name = TRY(args.text("name"));
  return change_name(accounts(state), name);
}

}  // namespace

void add_name_commands(CommandTable& table) {
  table.add("name_change_info", Runs::Async, name_change_info_command, {returns<NameChangeInfo>()});
  table.add("check_names", Runs::Async, check_names_command,
            {returns<NameCheckResult>(),
             {arg<std::vector<std::string>>("names"), arg<std::uint64_t>("want")}});
  table.add("change_name", Runs::Async, change_name_command,
            {returns<ProfileView>(), {arg<std::string>("name")}});
}

}  // namespace quarn
