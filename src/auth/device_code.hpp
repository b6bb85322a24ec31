#pragma once
// Sign-in by the OAuth device authorization grant: begin_sign_in asks for a
// code and answers at once; a background poll then asks the token endpoint
// until the player approved, declined or let the code expire, and ends with
// exactly one of auth://success and auth://error (nothing when cancelled).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "auth/accounts.hpp"
#include "auth/refresh.hpp"
#include "auth/xbox.hpp"
#include "tasks/sync.hpp"
#include "util/error.hpp"
#include "util/event.hpp"
#include "util/guarded.hpp"
#include "util/json.hpp"

namespace quarn {

struct HttpResponse;

struct DeviceCodeResp {
  std::string device_code;  // never shown
  std::string user_code;
  std::string verification_uri;
  std::uint64_t expires_in = 0;  // seconds
  std::uint64_t interval = 0;    // seconds; 0 counts as 1
};

struct OAuthError {
  std::string error;
  std::optional<std::string> error_description;
};

// What begin_sign_in answers.
// The pending sign-in's cancel channel: a new sign-in cancels the older.
struct SignInState {
  Guarded<std::optional<Watch<bool>::Sender>> cancel;
};

struct SignInStart {
  std::string user_code;
  std::string verification_uri;
  std::uint64_t expires_in = 0;
};
void write_node(json::Writer& w, const SignInStart& v);
std::string ts_node(json::TsSink& ts, std::type_identity<SignInStart>);

Result<DeviceCodeResp> parse_device_code(const HttpResponse& response);
// The body of a refusal; an unreadable one is an Http error.
Result<OAuthError> parse_oauth_error(const HttpResponse& response);

// How the poll tells time and waits. The real clock is the wall clock, and
// waits whole seconds on the cancel channel.
struct PollClock {
  std::function<std::int64_t()> now_ms;
  // Waits `seconds`, or less when the receiver wakes (a change or a close):
  // true then, meaning the sign-in was cancelled.
  std::function<bool(Watch<bool>::Receiver&, std::uint64_t seconds)> wait;
  static PollClock real();
};

// Starts a sign-in and its poll (which ends a pending one). What `accounts`
// and `pending` name must outlive the poll; the program's state, which they
// are part of, lives for the whole run.
Result<SignInStart> begin_sign_in(const Accounts& accounts, SignInState& pending,
                                  const PollClock& clock = PollClock::real());

struct PollArgs {
  std::string device_code;
  std::string client_id;  // as it was when the sign-in began
  std::uint64_t expires_in = 0;
  std::uint64_t interval = 0;
};
// The end of a sign-in: the account it added, or the error's text as a
// failed command's.
inline constexpr Event<Account> kSignInSucceeded{"auth://success"};
inline constexpr Event<std::string> kSignInFailed{"auth://error"};

// Runs the poll to its end and reports it by event; returns what it reported
// (Cancelled when nothing was).
Result<Account> poll_sign_in(const Accounts& accounts, const PollArgs& args,
                             Watch<bool>::Receiver cancel, const PollClock& clock);

// Stops the pending sign-in, if any.
void cancel_sign_in(SignInState& pending);

// After approval: the login chain, the profile, then the secret, the account
// and the active account stored, in that order.
Result<Account> complete_sign_in(const Accounts& accounts, const MsaTokens& tokens);

inline constexpr const char* kNoProfileText = "This account has no Minecraft profile";

}  // namespace quarn
