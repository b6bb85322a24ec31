#include <mutex>

#include "auth/accounts.hpp"
#include "auth/device_code.hpp"
#include "auth/refresh.hpp"
#include "auth/secret_store.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "commands/replies.hpp"
#include "state/settings_store.hpp"

namespace quarn {

namespace {

Result<std::string> list_accounts(AppState& state, const Args&) {
  std::string out = "[";
  for (const auto& a : load_accounts(state.data_dir)) {
    if (out.size() > 1) out += ",";
    out += serialize_account(a);
  }
  return out + "]";
}

Result<std::string> set_active_account(AppState& state, const Args& args) {
  auto uuid = TRY(args.text("uuid"));
  const auto accounts = load_accounts(state.data_dir);
  if (std::none_of(accounts.begin(), accounts.end(),
                   [&](const Account& a) { return a.uuid == uuid; }))
    return fail(Error::msg("Unknown account"));
  auto stored = TRY(update_settings(folders(state), [&](Settings& s) { s.active_account = uuid; }));
  (void)emit_settings_changed(state.app_handle, stored);
  return null_reply();
}

Result<std::string> remove_account(AppState& state, const Args& args) {
  auto uuid = TRY(args.text("uuid"));
  std::optional<std::string> successor;
  {
    std::lock_guard lock(accounts_file_lock());
    // A list that exists but can't be read is the player's to mend; writing
    // the empty list over it would lose every account in it.
    auto accounts = TRY(read_accounts(state.data_dir));
    std::erase_if(accounts, [&](const Account& a) { return a.uuid == uuid; });
    TRY(save_accounts(state.data_dir, accounts));
    if (!accounts.empty()) successor = accounts.front().uuid;
  }
  TRY(update_secrets(secret_store(state), [&](SecretMap& map) { return map.erase(uuid) > 0; }));
  auto stored = TRY(update_settings(folders(state), [&](Settings& s) {
    if (s.active_account == uuid) s.active_account = successor;
  }));
  (void)emit_settings_changed(state.app_handle, stored);
  return null_reply();
}

Result<std::string> cancel_sign_in_cmd(AppState& state, const Args&) {
  cancel_sign_in(*state.sign_in);
  return null_reply();
}

Result<std::string> begin_sign_in_cmd(AppState& state, const Args&) {
  auto start = TRY(begin_sign_in(accounts(state), *state.sign_in));
  return sign_in_start_json(start);
}

Result<std::string> check_active_account(AppState& state, const Args&) {
  auto account = active_account(folders(state));
  if (!account) return null_reply();
  TRY(refresh_account_tokens(accounts(state), account->uuid));
  return serialize_account(*account);
}

}  // namespace

void add_account_commands(CommandTable& table) {
  const auto uuid = arg<std::string>("uuid");
  table.add("list_accounts", Runs::Sync, list_accounts, {returns<std::vector<Account>>()});
  table.add("set_active_account", Runs::Sync, set_active_account,
            {returns<std::nullptr_t>(), {uuid}});
  table.add("remove_account", Runs::Sync, remove_account, {returns<std::nullptr_t>(), {uuid}});
  table.add("cancel_sign_in", Runs::Sync, cancel_sign_in_cmd, {returns<std::nullptr_t>()});
  table.add("begin_sign_in", Runs::Async, begin_sign_in_cmd, {returns<SignInStart>()});
  table.add("check_active_account", Runs::Async, check_active_account,
            {returns<std::optional<Account>>()});
}

}  // namespace quarn
