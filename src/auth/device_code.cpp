/*
 * Signs a player in with a code they enter on Microsoft's page. begin_sign_in gets the code, puts
 * a fresh cancel channel into the shared slot and spawns poll_sign_in. The poll waits and asks the
 * token endpoint in turn until it has tokens or a final error; complete_sign_in then trades the
 * tokens for a game login and profile and stores the result. Failures travel up as returned
 * errors, and poll_sign_in alone turns them into an event, leaving out cancellation.
 */
#include "auth/device_code.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <mutex>

#include "auth/client_id.hpp"
#include "auth/profile.hpp"
#include "auth/secret_store.hpp"
#include "auth/times.hpp"
#include "net/http_client.hpp"
#include "platform/fs.hpp"
#include "platform/keep_aside.hpp"
#include "platform/path_queries.hpp"
#include "state/settings_store.hpp"
#include "util/json.hpp"

namespace quarn {

namespace {

using json::Node;
using json::Road;

// offline_access asks for a refresh token, which complete_sign_in stores so that later game tokens
// need no new sign-in.
constexpr const char* kScope = "XboxLive.signin offline_access";
constexpr const char* kExpiredText = "The sign-in code expired. Start again.";
// A longer wait than this is cut short; the code has long expired by then.
constexpr std::uint64_t kLongestWaitSecs = 10'000'000;

std::string login_url(const Services& services, std::string_view path) {
  return services.endpoints.msa_login.url(path);
}

// The first line of a description, without the carriage return of a CR LF.
std::string first_line(const std::string& text) {
  const auto lf = text.find('\n');
  // Text without a line feed comes back whole, even with a carriage return at its end.
  if (lf == std::string::npos) return text;
  std::string line = text.substr(0, lf);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// A body that can't be read as a refusal gives "unknown", which matches none of the codes the poll
// knows and so ends the sign-in.
std::string refusal_code(const HttpResponse& resp) {
  auto refusal = parse_oauth_error(resp);
  return refusal ? refusal->error : "unknown";
}

Error begin_refused(const HttpResponse& resp) {
  auto refusal = parse_oauth_error(resp);
  std::string code = refusal ? refusal->error : "unknown";
  std::string detail;
  if (refusal && refusal->error_description)
    detail = fmt::format("\n{}", first_line(*refusal->error_description));
  return Error::msg(fmt::format(
      "Microsoft refused the sign-in request ({}). Check the client ID in Settings → Accounts.{}",
      code, detail));
}

// Takes the sender by value, so it is gone from the slot and destroyed on return. Nothing is sent
// when the poll has already ended and dropped its receiver.
void stop(std::optional<Watch<bool>::Sender> sender) {
  if (sender && sender->receiver_alive()) sender->send(true);
}

// The account list with the new account last. A list that can't be read is
// replaced, as a sign-in always has; a copy of a damaged file is kept aside.
Status store_account(const std::filesystem::path& data_dir, const Account& account) {
  std::lock_guard lock(accounts_file_lock());
  auto list = read_accounts(data_dir);
  if (!list) {
    if (exists_at(accounts_file(data_dir))) keep_aside(accounts_file(data_dir));
    list = std::vector<Account>{};
  }
  // Signing in again replaces the account's entry instead of adding a second one: with A and B
  // listed, a new sign-in of A leaves B, A.
  std::erase_if(*list, [&](const Account& a) { return a.uuid == account.uuid; });
  list->push_back(account);
  return save_accounts(data_dir, *list);
}

Result<MsaTokens> poll_for_tokens(const Services& services, const PollArgs& args,
                                  Watch<bool>::Receiver& cancel, const PollClock& clock) {
  // Counted from the start of the poll, which is a little after the service issued the code.
  const std::int64_t deadline = add_seconds_ms(clock.now_ms(), args.expires_in);
  // At 0 the loop would ask the endpoint again and again without a pause.
  std::uint64_t interval = std::max<std::uint64_t>(args.interval, 1);
  for (;;) {
    // The wait comes first because the player needs time to approve, and because every `continue`
    // below lands here: no request goes out without the pause, the cancel check and the deadline
    // check before it.
    if (clock.wait(cancel, interval)) return fail(Error::cancelled());
    if (clock.now_ms() > deadline) return fail(Error::msg(kExpiredText));
    auto resp = services.client->send(
        HttpRequest::post(login_url(services, "/consumers/oauth2/v2.0/token"))
            .form({{"client_id", args.client_id},
                   {"grant_type", "urn:ietf:params:oauth:grant-type:device_code"},
                   {"device_code", args.device_code}}));
    if (!resp) continue;  // the network may come back before the code expires
    if (resp->success()) return parse_msa_tokens(*resp);
    const std::string code = refusal_code(*resp);
    if (code == "authorization_pending") continue;
    if (code == "slow_down") {
      // The longer interval stays for the rest of the poll: from 5 it goes to 10, then 15. Within
      // 5 of the type's maximum it is left alone, as adding would wrap round to a tiny wait.
      interval = interval > std::numeric_limits<std::uint64_t>::max() - 5 ? interval : interval + 5;
      continue;
    }
    if (code == "authorization_declined") return fail(Error::msg("Sign-in was declined."));
    if (code == "expired_token") return fail(Error::msg(kExpiredText));
    return fail(Error::msg(fmt::format("Sign-in failed ({}).", code)));
  }
}

}  // namespace

namespace {

// One table serves both the JSON writer and the TypeScript type, so the two can't drift apart.
const std::vector<json::Field<SignInStart>>& sign_in_start_fields() {
  static const std::vector<json::Field<SignInStart>> fields{
      json::field("userCode", &SignInStart::user_code),
      json::field("verificationUri", &SignInStart::verification_uri),
      json::field("expiresIn", &SignInStart::expires_in),
  };
  return fields;
}

}  // namespace

void write_node(json::Writer& w, const SignInStart& v) {
  json::write_record(w, v, sign_in_start_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<SignInStart>) {
  return json::ts_record(ts, "SignInStart", sign_in_start_fields());
}

// A body that isn't JSON and one that doesn't fit the record both end as a decode error, so
// callers have one kind of failure to handle.
Result<DeviceCodeResp> parse_device_code(const HttpResponse& response) {
  auto doc = json::parse_document(response.body);
  if (!doc) return fail(body_decode_error(doc.error().text()));
  auto resp = json::read_record<DeviceCodeResp>(
      *doc, Road::Text, "struct DeviceCodeResp", DeviceCodeResp{},
      {json::field("device_code", &DeviceCodeResp::device_code, true),
       json::field("user_code", &DeviceCodeResp::user_code, true),
       json::field("verification_uri", &DeviceCodeResp::verification_uri, true),
       json::field("expires_in", &DeviceCodeResp::expires_in, true),
       json::field("interval", &DeviceCodeResp::interval, true)});
  if (!resp) return fail(body_decode_error(resp.error().text()));
  return std::move(*resp);
}

// The description is not marked required: a refusal that holds only its code must still be
// readable, since the poll decides by the code alone.
Result<OAuthError> parse_oauth_error(const HttpResponse& response) {
  auto doc = json::parse_document(response.body);
  if (!doc) return fail(body_decode_error(doc.error().text()));
  auto refusal = json::read_record<OAuthError>(
      *doc, Road::Text, "struct OAuthError", OAuthError{},
      {json::field("error", &OAuthError::error, true),
       json::field("error_description", &OAuthError::error_description)});
  if (!refusal) return fail(body_decode_error(refusal.error().text()));
  return std::move(*refusal);
}

PollClock PollClock::real() {
  PollClock c;
  c.now_ms = unix_time_ms;
  c.wait = [](Watch<bool>::Receiver& cancel, std::uint64_t seconds) {
    // The cap must come before the conversion to milliseconds, which a huge count could overflow.
    // 10,000,000 seconds are about 115 days.
    const auto wait = std::chrono::seconds(std::min(seconds, kLongestWaitSecs));
    return cancel.changed_for(std::chrono::duration_cast<std::chrono::milliseconds>(wait)) !=
           WatchEvent::TimedOut;
  };
  return c;
}

Result<SignInStart> begin_sign_in(const Accounts& accounts, SignInState& pending,
                                  const PollClock& clock) {
  // Without a keyring the sign-in could never be kept: say so before the
  // player goes through Microsoft's page.
  TRY(key_keeper_present(credential_store(accounts.secrets())));
  // Read once and handed to the poll in PollArgs. If the player changed the setting meanwhile, a
  // fresh read there would name another client than the one the device code was issued to.
  const std::string client_id = msa_client_id(accounts);
  auto resp = TRY(accounts.client->send(
      HttpRequest::post(login_url(accounts, "/consumers/oauth2/v2.0/devicecode"))
          .form({{"client_id", client_id}, {"scope", kScope}})));
  if (!resp.success()) return fail(begin_refused(resp));
  auto code = TRY(parse_device_code(resp));

  auto [sender, receiver] = Watch<bool>::channel(false);
  // Done only once Microsoft has given a code, so a start that fails leaves the older sign-in
  // running. The exchange under the lock makes each caller stop exactly the sender it took out.
  pending.cancel.with_locked([&](auto& slot) { stop(std::exchange(slot, std::move(sender))); });
  PollArgs args{code.device_code, client_id, code.expires_in, code.interval};
  // A copy of the view: the poll outlives this call and the caller's view.
  accounts.app_handle.runtime->spawn(
      [accounts, args, receiver, clock] { (void)poll_sign_in(accounts, args, receiver, clock); });
  // The device code is left out of the answer; it goes to the poll only.
  return SignInStart{code.user_code, code.verification_uri, code.expires_in};
}

// Leaves the slot empty, so a second call finds no sender and does nothing.
void cancel_sign_in(SignInState& pending) {
  pending.cancel.with_locked([](auto& slot) { stop(std::exchange(slot, std::nullopt)); });
}

Result<Account> poll_sign_in(const Accounts& accounts, const PollArgs& args,
                             Watch<bool>::Receiver cancel, const PollClock& clock) {
  auto tokens = poll_for_tokens(accounts, args, cancel, clock);
  auto account =
      tokens ? complete_sign_in(accounts, *tokens) : Result<Account>(fail(tokens.error()));
  // Success is not reported here, as complete_sign_in has already sent its event.
  if (!account && !account.error().is_cancelled())
    (void)accounts.app_handle.emit(kSignInFailed, account.error().display());
  return account;
}

// Both network steps come before anything is stored, so a failed login or a player without a
// profile leaves the secrets, the list and the settings as they were.
Result<Account> complete_sign_in(const Accounts& accounts, const MsaTokens& tokens) {
  auto login = TRY(sign_in_with_xbox(*accounts.client, accounts.endpoints, tokens.access_token));
  auto profile = TRY(fetch_mc_profile(*accounts.client, accounts.endpoints, login.mc_token));
  if (!profile) return fail(Error::msg(kNoProfileText));

  Account account;
  account.uuid = profile->id;
  account.name = profile->name;
  // Without an active skin both skin fields stay empty, and the sign-in goes on.
  if (const McSkin* skin = active_skin(*profile)) {
    account.skin_url = skin->url;
    account.skin_variant = skin->variant;
  }
  account.added_at = unix_time_ms();
  Secret secret{tokens.refresh_token, login.mc_token, login.mc_expires_at, login.xuid};

  // The secret goes first: should a later step fail, a secret without a list entry is left over,
  // rather than a listed account that has no tokens.
  TRY(update_secrets(accounts.secrets(), [&](SecretMap& map) {
    insert_secret(map, account.uuid, std::move(secret));
    return true;
  }));
  TRY(store_account(accounts.data_dir, account));
  // The account becomes active only once its secret and list entry are stored. The events follow
  // last, and a failure to send them is ignored because the sign-in already stands.
  auto settings =
      TRY(update_settings(accounts, [&](Settings& s) { s.active_account = account.uuid; }));

  (void)emit_settings_changed(accounts.app_handle, settings);
  (void)accounts.app_handle.emit(kSignInSucceeded, account);
  return account;
}

}  // namespace quarn
