/*
 * Puts the account list, the active account and sign-in behind named commands. Each handler takes
 * the app state and parsed arguments, passes the work to the auth and settings functions, and
 * returns a value or an error. An account is spread over three stores, namely the accounts file,
 * the secrets and the settings, and the handlers that change settings announce the stored result
 * afterwards.
 */
#include <mutex>

#include "auth/accounts.hpp"
#include "auth/device_code.hpp"
#include "auth/refresh.hpp"
#include "auth/secret_store.hpp"
#include "commands/contexts.hpp"
#include "commands/families.hpp"
#include "state/settings_store.hpp"

namespace quarn {

namespace {

struct AccountUuidArgs {
  std::string uuid;
  static ArgFields<AccountUuidArgs> fields() { return {arg("uuid", &AccountUuidArgs::uuid)}; }
};

Result<std::vector<Account>> list_accounts(AppState& state, const NoArgs&) {
  return load_accounts(state.data_dir);
}

Result<std::nullptr_t> set_active_account(AppState& state, const AccountUuidArgs& args) {
  const std::string& uuid = args.uuid;
  const auto accounts = load_accounts(state.data_dir);
  // Keeps the settings from naming an account that isn't in the list.
  if (std::none_of(accounts.begin(), accounts.end(),
                   [&](const Account& a) { return a.uuid == uuid; }))
    return fail(Error::msg("Unknown account"));
  auto stored = TRY(update_settings(folders(state), [&](Settings& s) { s.active_account = uuid; }));
  (void)emit_settings_changed(state.app_handle, stored);
  return nullptr;
}

Result<std::nullptr_t> remove_account(AppState& state, const AccountUuidArgs& args) {
  const std::string& uuid = args.uuid;
  std::optional<std::string> successor;
  {
    // Held over reading, erasing and saving, so another holder of this lock can't save in between
    // and have its change overwritten. It is released before the secrets and settings are touched.
    std::lock_guard lock(accounts_file_lock());
    // A list that exists but can't be read is the player's to mend; writing
    // the empty list over it would lose every account in it.
    auto accounts = TRY(read_accounts(state.data_dir));
    std::erase_if(accounts, [&](const Account& a) { return a.uuid == uuid; });
    TRY(save_accounts(state.data_dir, accounts));
    if (!accounts.empty()) successor = accounts.front().uuid;
  }
  // The steps aren't undone: if this fails, the account is already off the list. Running the
  // command again passes the erase without a match and retries the rest.
  TRY(update_secrets(secret_store(state), [&](SecretMap& map) { return map.erase(uuid) > 0; }));
  auto stored = TRY(update_settings(folders(state), [&](Settings& s) {
    // The choice moves only if the removed account was the active one: with A and B listed and A
    // active, removing A selects B, and removing B changes nothing. Removing the last account
    // leaves none active.
    if (s.active_account == uuid) s.active_account = successor;
  }));
  (void)emit_settings_changed(state.app_handle, stored);
  return nullptr;
}

Result<std::nullptr_t> cancel_sign_in_cmd(AppState& state, const NoArgs&) {
  cancel_sign_in(*state.sign_in);
  return nullptr;
}

Result<SignInStart> begin_sign_in_cmd(AppState& state, const NoArgs&) {
  return begin_sign_in(accounts(state), *state.sign_in);
}

Result<std::optional<Account>> check_active_account(AppState& state, const NoArgs&) {
  auto account = active_account(folders(state));
  // Having no active account is a success with an empty value; only a failed refresh is an error.
  if (!account) return std::optional<Account>();
  TRY(refresh_account_tokens(accounts(state), account->uuid));
  return account;
}

}  // namespace

void add_account_commands(CommandTable& table) {
  table.add("list_accounts", Runs::Sync, list_accounts);
  table.add("set_active_account", Runs::Sync, set_active_account);
  table.add("remove_account", Runs::Sync, remove_account);
  table.add("cancel_sign_in", Runs::Sync, cancel_sign_in_cmd);
  table.add("begin_sign_in", Runs::Async, begin_sign_in_cmd);
  table.add("check_active_account", Runs::Async, check_active_account);
}

}  // namespace quarn
