/*
 * Turns a stored sign-in into a usable game token. require_account picks the active account and
 * calls refresh_account_tokens, which hands out the stored token while it lasts long enough, and
 * otherwise redeems the refresh token at Microsoft, goes through the Xbox login and stores the
 * outcome. Refreshes of all accounts run one at a time behind a single lock.
 */
#include "auth/refresh.hpp"

#include <fmt/format.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>

#include "auth/client_id.hpp"
#include "auth/secret_store.hpp"
#include "auth/times.hpp"
#include "auth/xbox.hpp"
#include "net/http_client.hpp"
#include "net/status_text.hpp"
#include "state/settings_store.hpp"
#include "util/json.hpp"

namespace quarn {

Error no_account_error() {
  return Error::msg(ErrorCode::NoAccount, "Sign in with a Microsoft account first.");
}

Error sign_in_expired_error() {
  return Error::msg(ErrorCode::SignInAgain,
                    "This account's sign-in expired. Remove it and sign in again.");
}

Error sign_in_again_error() {
  return Error::msg(ErrorCode::SignInAgain,
                    "Microsoft asked you to sign in again. Remove the account and add it back.");
}

namespace {

// Ten minutes. A stored token must have more than this left to be handed out again, so that it
// doesn't run out soon after the caller gets it.
constexpr std::int64_t kReuseMarginMs = 600'000;

// A mutex that hands itself to waiters in the order they came.
class FifoMutex {
 public:
  void lock() {
    std::unique_lock l(m_);
    // The first caller draws ticket 0 and passes at once, as serving_ starts at 0; the second
    // draws 1 and sleeps until the first unlocks. The wait releases m_, so others can still draw
    // tickets or unlock.
    const std::uint64_t ticket = next_++;
    cv_.wait(l, [&] { return serving_ == ticket; });
  }
  void unlock() {
    std::lock_guard l(m_);
    ++serving_;
    // Every waiter must look, as each waits for its own number: waking just one could pick a
    // thread whose turn it isn't and leave the right one asleep.
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::uint64_t next_ = 0;
  std::uint64_t serving_ = 0;
};

FifoMutex& refresh_lock() {
  static FifoMutex m;
  return m;
}

// With these codes trying again doesn't help; the player has to act. Other refusals are reported
// as trouble at the service.
bool asks_for_new_sign_in(const std::string& code) {
  return code == "invalid_grant" || code == "interaction_required" || code == "login_required" ||
         code == "consent_required";
}

// The "error" member of a refusal, when it is a text.
std::string refusal_code(const std::string& body) {
  auto doc = json::parse_document(body);
  if (!doc || doc->type != json::Node::Type::Object) return {};
  std::string code;
  // Of repeated "error" members the last one counts, and one that isn't a string empties the code.
  for (const auto& [k, v] : doc->members)
    if (k == "error") code = v.type == json::Node::Type::String ? v.text : std::string{};
  return code;
}

Error refusal_error(const HttpResponse& resp) {
  if (asks_for_new_sign_in(refusal_code(resp.body))) return sign_in_again_error();
  return Error::msg(fmt::format(
      "Microsoft's sign-in service isn't answering right now ({}). Try again in a minute.",
      status_text(resp.status)));
}

// Writes `next` under the account's uuid, unless the account's secret went
// away meanwhile (it was removed): then the account is no longer signed in.
Status store_secret(const Accounts& accounts, const std::string& uuid,
                    const std::function<Secret(const Secret&)>& next) {
  // Carries the finding out of the callback, whose own result only tells whether the map was
  // changed.
  bool gone = false;
  TRY(update_secrets(accounts.secrets(), [&](SecretMap& map) {
    auto it = map.find(uuid);
    if (it == map.end()) {
      gone = true;
      return false;
    }
    it->second = next(it->second);
    return true;
  }));
  if (gone) return fail(sign_in_expired_error());
  return ok();
}

}  // namespace

std::optional<Account> active_account(const Folders& folders) {
  auto accounts = load_accounts(folders.data_dir);
  const auto active = clone_settings(folders).active_account;
  if (active)
    for (const auto& a : accounts)
      if (a.uuid == *active) return a;
  // Reached when no account is chosen or the chosen one is no longer listed: the first in the list
  // stands in.
  if (accounts.empty()) return std::nullopt;
  return accounts.front();
}

Result<AccountToken> refresh_account_tokens(const Accounts& accounts, const std::string& uuid) {
  // Taken before the secrets are read and held through the network calls. A caller that had to
  // wait then reads what the one before it stored, and can reuse that token instead of redeeming
  // an old refresh token.
  std::lock_guard held(refresh_lock());

  // A key the credential store can't hand out now says nothing about the
  // sign-in itself: report the store, not an expired sign-in.
  auto secrets = TRY(read_secrets(accounts.secrets()));
  auto found = secrets.find(uuid);
  if (found == secrets.end()) return fail(sign_in_expired_error());
  const Secret secret = found->second;

  // The first test keeps the subtraction from overflowing when the expiry is near the type's
  // minimum. With the time at 1,000,000, an expiry of 1,600,001 is reused and one of 1,600,000 is
  // not.
  if (secret.mc_expires_at > std::numeric_limits<std::int64_t>::min() + kReuseMarginMs &&
      secret.mc_expires_at - kReuseMarginMs > unix_time_ms())
    return AccountToken{secret.mc_token, secret.xuid};

  auto req = HttpRequest::post(accounts.endpoints.msa_login.url("/consumers/oauth2/v2.0/token"))
                 .form({{"client_id", msa_client_id(accounts)},
                        {"grant_type", "refresh_token"},
                        {"refresh_token", secret.msa_refresh},
                        {"scope", "XboxLive.signin offline_access"}});
  auto resp = accounts.client->send(req);
  if (!resp)
    return fail(Error::msg(fmt::format("Couldn't reach Microsoft to refresh your sign-in: {}",
                                       resp.error().detail())));
  if (!resp->success()) return fail(refusal_error(*resp));
  auto tokens = TRY(parse_msa_tokens(*resp));

  // Microsoft may have retired the old refresh token already: keep the new
  // one before anything else can fail.
  TRY(store_secret(accounts, uuid, [&](const Secret& old) {
    // The game token and its expiry keep their old values, as the login that replaces them is
    // still to come.
    Secret s = old;
    s.msa_refresh = tokens.refresh_token;
    return s;
  }));

  auto login = TRY(sign_in_with_xbox(*accounts.client, accounts.endpoints, tokens.access_token));

  // Now the whole secret is replaced. If the account was removed during the login, this fails and
  // the new token is not handed out.
  TRY(store_secret(accounts, uuid, [&](const Secret&) {
    return Secret{tokens.refresh_token, login.mc_token, login.mc_expires_at, login.xuid};
  }));
  return AccountToken{login.mc_token, login.xuid};
}

Result<AccountAccess> require_account(const Accounts& accounts) {
  auto account = active_account(accounts);
  if (!account) return fail(no_account_error());
  // If the account's secret is gone by now, this fails as an expired sign-in, not as a missing
  // account.
  auto token = TRY(refresh_account_tokens(accounts, account->uuid));
  return AccountAccess{std::move(*account), std::move(token.mc_token)};
}

}  // namespace quarn
