// The name-change dialog: whether the name may change, which names are free,
// and the change.

#include "auth/refresh.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "skins/names.hpp"
#include "skins/profile_view.hpp"

namespace quarn {

namespace {

struct ChangeNameArgs {
  std::string name;
  static ArgFields<ChangeNameArgs> fields() { return {arg("name", &ChangeNameArgs::name)}; }
};

struct CheckNamesArgs {
  std::vector<std::string> names;
  // The 0 is only a starting value: an argument that is no std::optional must be given, so a call
  // without want is refused and never runs as a request for 0 names. The reader read_usize is
  // named here because the member is a count.
  std::uint64_t want = 0;
  static ArgFields<CheckNamesArgs> fields() {
    return {arg("names", &CheckNamesArgs::names),
            arg("want", &CheckNamesArgs::want, json::read_usize)};
  }
};

Result<NameChangeInfo> name_change_info_command(AppState& state, const NoArgs&) {
  return name_change_info(accounts(state));
}

// The names go on in the page's order, together with the count, and the result comes back as one
// reply when the whole check is done.
Result<NameCheckResult> check_names_command(AppState& state, const CheckNamesArgs& args) {
  return check_names(accounts(state), args.names, args.want);
}

Result<ProfileView> change_name_command(AppState& state, const ChangeNameArgs& args) {
  return change_name(accounts(state), args.name);
}

}  // namespace

void add_name_commands(CommandTable& table) {
  table.add("name_change_info", Runs::Async, name_change_info_command);
  table.add("check_names", Runs::Async, check_names_command);
  table.add("change_name", Runs::Async, change_name_command);
}

}  // namespace quarn
