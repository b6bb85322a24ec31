#pragma once
// Which account is active, and a game access token for it that is still
// good: the stored one while it has more than ten minutes left, else one
// fresh from a refresh-token grant and the login chain.

#include <optional>
#include <string>
#include <utility>

#include "auth/accounts.hpp"
#include "auth/secret_store.hpp"
#include "state/core.hpp"
#include "util/error.hpp"

namespace quarn {

// What the account code works with: the core services, and the credential
// store that holds the sealed store's key (empty: the desktop's own).
struct Accounts : Core {
  const std::shared_ptr<CredentialStore>& credentials;

  SecretStore secrets() const { return {data_dir, credentials}; }
};

// The refusals the page acts on by their codes.
Error no_account_error();       // "NO_ACCOUNT: Sign in with a Microsoft account first."
Error sign_in_expired_error();  // "SIGN_IN_AGAIN: This account's sign-in expired. …"
Error sign_in_again_error();    // "SIGN_IN_AGAIN: Microsoft asked you to sign in again. …"

struct AccountToken {
  std::string mc_token;
  std::string xuid;  // may be empty
};

// The account named by `activeAccount`, else the first of the list, else none.
std::optional<Account> active_account(const Folders& folders);

// One refresh at a time in the whole process, served in arrival order, so
// each starts from what the previous one stored.
Result<AccountToken> refresh_account_tokens(const Accounts& accounts, const std::string& uuid);

struct AccountAccess {
  Account account;
  std::string mc_token;
};
Result<AccountAccess> require_account(const Accounts& accounts);

}  // namespace quarn
