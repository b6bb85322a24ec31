/*
 * Drives the device-code sign-in against local fake services and reads back the requests, events
 * and stored files. begin_sign_in asks for a code and leaves the polling to the app's runtime, so
 * those tests wait for the runtime to go idle before they look at results. Tests that only care
 * about polling call poll_sign_in through the fixture and get the outcome directly. FakeClock
 * supplies the time in both cases, so expiry and growing intervals are checked without real
 * waiting.
 */
#include "auth/device_code.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "auth/secret_store.hpp"
#include "auth/times.hpp"
#include "commands/contexts.hpp"
#include "platform/memory_credentials.hpp"
#include "state/settings_store.hpp"
#include "support/sign_in_services.hpp"
#include "support/test_state.hpp"

namespace quarn {
namespace {

using namespace testing;

// A poll clock that runs no faster than the test: every wait passes at
// once, moving the fake wall clock on by the seconds asked for, unless the
// sign-in was cancelled.
struct FakeClock {
  // Kept in milliseconds, while waits are asked for in seconds.
  std::atomic<std::int64_t> now{1'700'000'000'000};
  // Guards waits, which a background poll appends to while the test's thread reads it through
  // seen().
  std::mutex m;
  std::vector<std::uint64_t> waits;
  // When set, each wait blocks until the sign-in is cancelled.
  std::atomic<bool> hold{false};

  // The returned callbacks hold a pointer to this object, so it must outlive every poll that was
  // given the clock.
  PollClock clock() {
    PollClock c;
    c.now_ms = [this] { return now.load(); };
    // Returns true when the sign-in is to stop and false when the interval has passed.
    c.wait = [this](Watch<bool>::Receiver& cancel, std::uint64_t seconds) {
      {
        // The lock is released before the wait can block. Otherwise seen() would hang while hold
        // is set, and the tests that spin on it would never reach their cancel.
        std::lock_guard lock(m);
        waits.push_back(seconds);
      }
      if (hold) return cancel.changed() != WatchEvent::TimedOut;
      // A sender that has gone away counts as a cancel, just like a changed value.
      if (cancel.has_changed() || !cancel.sender_alive()) return true;
      now += static_cast<std::int64_t>(seconds) * 1000;
      return false;
    };
    return c;
  }
  std::vector<std::uint64_t> seen() {
    std::lock_guard lock(m);
    return waits;
  }
};

// Real app state wired to the fake services and an in-memory credential store, which a test can
// make unavailable through keys.
struct DeviceSignIn : ::testing::Test {
  SignInServices services;
  TestApp app;
  std::shared_ptr<MemoryCredentialStore> keys = std::make_shared<MemoryCredentialStore>();
  // Declared after app and so destroyed before it, although background polls call into it.
  // TearDown therefore has to drain them first.
  FakeClock fake;

  void SetUp() override {
    app.state->endpoints = services.endpoints();
    app.state->credentials = keys;
  }
  // Every poll must be over before the state goes.
  void TearDown() override {
    // Cancelling comes first because a wait blocked by hold ends only on a cancel; wait_idle alone
    // would not return.
    cancel_sign_in(*app.state->sign_in);
    app.app.runtime->wait_idle();
  }

  // Runs the polling half alone on the test's thread, with a ready-made device code, so no request
  // for a code is sent.
  Result<Account> poll(std::uint64_t expires_in = 900, std::uint64_t interval = 5) {
    auto [tx, rx] = Watch<bool>::channel(false);
    // Keeps the channel open after tx goes out of scope. FakeClock takes a dead sender for a
    // cancel, so the poll's own waits rely on one staying alive.
    sender = tx;
    return poll_sign_in(accounts(*app.state),
                        PollArgs{"DEVICE-CODE-1", "client-1", expires_in, interval}, rx,
                        fake.clock());
  }
  std::vector<std::string> event_names() {
    std::vector<std::string> out;
    for (const auto& e : app.shell->events()) out.push_back(e.name);
    return out;
  }
  std::vector<std::string> errors() {
    std::vector<std::string> out;
    // Each payload is a JSON string, so it is parsed to drop the quotes and escapes before
    // messages are compared.
    for (const auto& e : app.shell->events_named("auth://error"))
      out.push_back(json::Value::parse(e.payload).get<std::string>());
    return out;
  }
  // Queues one 400 answer per code and then a successful grant, so n codes make the sign-in poll n
  // + 1 times.
  void refuse_token(std::vector<std::string> codes) {
    std::vector<RawReply> replies;
    for (const auto& c : codes)
      replies.push_back(RawReply::text(400, R"({"error":")" + c + R"("})"));
    replies.push_back(
        RawReply::text(200, R"({"access_token":"MSA-ACCESS-1","refresh_token":"MSA-REFRESH-1"})"));
    services.script(kTokenPath, replies);
  }
  Watch<bool>::Sender sender;
};

TEST_F(DeviceSignIn, PendingThenApprovedStoresEverythingAndTellsTheUi) {
  refuse_token({"authorization_pending"});
  // The padding must be gone from the client_id in both request bodies below.
  app.change_settings([&](Settings& s) { s.msa_client_id = "  my-client  "; });
  auto start = begin_sign_in(accounts(*app.state), *app.state->sign_in, fake.clock());
  ASSERT_TRUE(start) << start.error().display();
  EXPECT_EQ(
      json::text_of(*start),
      R"({"userCode":"ABCD-EFGH","verificationUri":"https://www.microsoft.com/link","expiresIn":900})");
  app.app.runtime->wait_idle();

  auto device = services.requests(kDeviceCodePath);
  ASSERT_EQ(device.size(), 1u);
  EXPECT_EQ(device[0].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(device[0].body, "client_id=my-client&scope=XboxLive.signin+offline_access");
  auto token = services.requests(kTokenPath);
  ASSERT_EQ(token.size(), 2u);
  // The second request is the one that was granted; it repeats the same device code after the
  // pending answer.
  EXPECT_EQ(token[1].body,
            "client_id=my-client&grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code&"
            "device_code=DEVICE-CODE-1");
  auto profile = services.requests(kProfilePath);
  ASSERT_EQ(profile.size(), 1u);
  EXPECT_EQ(profile[0].header("Authorization"), "Bearer MC-TOKEN-1");
  // Each of the two polls is preceded by its own wait of one second.
  EXPECT_EQ(fake.seen(), (std::vector<std::uint64_t>{1, 1}));

  // The order matters here: the settings change that makes the account active is announced before
  // the sign-in's success.
  EXPECT_EQ(event_names(), (std::vector<std::string>{"settings://changed", "auth://success"}));
  auto account = json::Value::parse(app.shell->events_named("auth://success")[0].payload);
  EXPECT_EQ(account["uuid"], kProfileId);
  EXPECT_EQ(account["name"], "Steve");
  EXPECT_EQ(account["skinUrl"], "http://textures/new");
  EXPECT_EQ(account["skinVariant"], "CLASSIC");
  EXPECT_EQ(clone_settings(folders(*app.state)).active_account, kProfileId);
  EXPECT_EQ(load_accounts(app.state->data_dir).size(), 1u);
  auto secrets = load_secrets(secret_store(*app.state));
  ASSERT_EQ(secrets.size(), 1u);
  EXPECT_EQ(secrets[kProfileId].msa_refresh, "MSA-REFRESH-1");
  EXPECT_EQ(secrets[kProfileId].mc_token, "MC-TOKEN-1");
  EXPECT_EQ(secrets[kProfileId].xuid, "2535400000000001");
  // No token anywhere the UI or a reader of the folder could see it.
  for (const auto& e : app.shell->events()) EXPECT_EQ(e.payload.find("TOKEN"), std::string::npos);
  EXPECT_EQ(read_text(app.state->data_dir / "accounts.json").find("TOKEN"), std::string::npos);
  EXPECT_EQ(read_text(app.state->data_dir / "settings.json").find("TOKEN"), std::string::npos);
}

TEST_F(DeviceSignIn, WaitsGrowWithSlowDownAndStartAtOneSecond) {
  refuse_token({"slow_down", "authorization_pending", "slow_down", "authorization_pending"});
  ASSERT_TRUE(poll(900, 5));
  // Each slow_down adds 5 s for good and a pending answer leaves the interval alone: 5, then
  // slow_down gives 10, pending keeps 10, slow_down gives 15, pending keeps 15, and the fifth poll
  // is granted.
  EXPECT_EQ(fake.seen(), (std::vector<std::uint64_t>{5, 10, 10, 15, 15}));
  fake.waits.clear();
  refuse_token({"authorization_pending"});
  // An interval of 0 is raised to 1 s, which keeps the poll from spinning.
  ASSERT_TRUE(poll(900, 0));
  EXPECT_EQ(fake.seen(), (std::vector<std::uint64_t>{1, 1}));
}

TEST_F(DeviceSignIn, RefusalsEndTheSignIn) {
  // Codes are matched with their case, so Authorization_Pending is a failure and not a reason to
  // keep polling. A body that isn't JSON, or an error that isn't a string, is reported as unknown.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"error":"authorization_declined"})", "Sign-in was declined."},
      {R"({"error":"expired_token","error_description":"x"})",
       "The sign-in code expired. Start again."},
      {R"({"error":"Authorization_Pending"})", "Sign-in failed (Authorization_Pending)."},
      {R"({"error":"bad_verification_code"})", "Sign-in failed (bad_verification_code)."},
      {"<html>busy</html>", "Sign-in failed (unknown)."},
      {R"({"error":5})", "Sign-in failed (unknown)."},
  };
  for (const auto& [body, message] : cases) {
    // Drops the previous case's event so that errors() holds this one's message alone.
    app.shell->clear();
    services.answer(kTokenPath, 400, body);
    auto result = poll();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().display(), message);
    EXPECT_EQ(errors(), std::vector<std::string>{message});
  }
  EXPECT_FALSE(std::filesystem::exists(app.state->data_dir / "accounts.json"));
}

TEST_F(DeviceSignIn, TheDeadlineIsCheckedBeforeEachRequest) {
  services.answer(kTokenPath, 400, R"({"error":"authorization_pending"})");
  // 10 s of life, 5 s waits: polls at 5 and 10 (exactly the deadline), none after.
  auto result = poll(10, 5);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(), "The sign-in code expired. Start again.");
  EXPECT_EQ(services.count(kTokenPath), 2u);
  // The third wait moves the clock to 15 s, past the 10 s deadline, so the poll ends there without
  // a third request.
  EXPECT_EQ(fake.seen().size(), 3u);
}

TEST_F(DeviceSignIn, ANetworkOutageIsRetriedUntilTheDeadline) {
  RawReply dropped;
  // The server closes the connection without an answer. The poll treats that like a pending
  // sign-in and tries again at the next interval, with no error event for the UI.
  dropped.drop = true;
  services.script(kTokenPath, {dropped, dropped,
                               RawReply::text(200, R"({"access_token":"A","refresh_token":"R"})")});
  ASSERT_TRUE(poll());
  EXPECT_EQ(services.count(kTokenPath), 3u);
  EXPECT_TRUE(errors().empty());
}

TEST_F(DeviceSignIn, CancelWhileWaitingEndsWithoutAnEvent) {
  // Holds the poll inside its first wait, so the cancel below is certain to reach it there.
  fake.hold = true;
  ASSERT_TRUE(begin_sign_in(accounts(*app.state), *app.state->sign_in, fake.clock()));
  while (fake.seen().empty()) std::this_thread::yield();
  cancel_sign_in(*app.state->sign_in);
  cancel_sign_in(*app.state->sign_in);  // nothing left to cancel
  app.app.runtime->wait_idle();
  // The wait comes before the first request, so a sign-in cancelled during it has asked for no
  // token.
  EXPECT_EQ(services.count(kTokenPath), 0u);
  EXPECT_TRUE(app.shell->events().empty());
}

TEST_F(DeviceSignIn, ANewerSignInStopsTheOlderOnlyWhenItGotItsCode) {
  fake.hold = true;
  ASSERT_TRUE(begin_sign_in(accounts(*app.state), *app.state->sign_in, fake.clock()));
  while (fake.seen().empty()) std::this_thread::yield();

  services.answer(
      kDeviceCodePath, 400,
      R"({"error":"invalid_client","error_description":"AADSTS7000: bad\r\nTrace ID: 1"})");
  auto refused = begin_sign_in(accounts(*app.state), *app.state->sign_in, fake.clock());
  ASSERT_FALSE(refused);
  // Only the first line of error_description is shown; the trace ID after the line break is left
  // out.
  EXPECT_EQ(
      refused.error().display(),
      "Microsoft refused the sign-in request (invalid_client). Check the client ID in Settings → "
      "Accounts.\nAADSTS7000: bad");
  EXPECT_EQ(app.app.runtime->pending(), 1u);  // the first still polls

  services.answer(
      kDeviceCodePath, 200,
      R"({"device_code":"D2","user_code":"U2","verification_uri":"v","expires_in":9,"interval":1})");
  // Affects waits that start from now on. The older poll is already blocked on its cancel channel
  // and leaves it only when the newer sign-in cancels it.
  fake.hold = false;
  ASSERT_TRUE(begin_sign_in(accounts(*app.state), *app.state->sign_in, fake.clock()));
  app.app.runtime->wait_idle();
  auto token = services.requests(kTokenPath);
  // A single token request, carrying D2, shows that the older sign-in ended without polling.
  ASSERT_EQ(token.size(), 1u);
  EXPECT_NE(token[0].body.find("device_code=D2"), std::string::npos);
  EXPECT_EQ(event_names(), (std::vector<std::string>{"settings://changed", "auth://success"}));
}

TEST_F(DeviceSignIn, BeginRefusals) {
  // An error_description that is present but empty still adds its line break to the message, while
  // a missing one adds nothing.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"error":"unauthorized_client"})",
       "Microsoft refused the sign-in request (unauthorized_client). Check the client ID in "
       "Settings → "
       "Accounts."},
      {R"({"error":"e","error_description":""})",
       "Microsoft refused the sign-in request (e). Check the client ID in Settings → Accounts.\n"},
      {"Service down",
       "Microsoft refused the sign-in request (unknown). Check the client ID in Settings → "
       "Accounts."},
  };
  for (const auto& [body, message] : cases) {
    services.answer(kDeviceCodePath, 400, body);
    auto start = begin_sign_in(accounts(*app.state), *app.state->sign_in, fake.clock());
    ASSERT_FALSE(start);
    EXPECT_EQ(start.error().display(), message);
  }
  // A successful status without an interval is still refused, as an Http error.
  services.answer(kDeviceCodePath, 200,
                  R"({"device_code":"D","user_code":"U","verification_uri":"v","expires_in":9})");
  auto start = begin_sign_in(accounts(*app.state), *app.state->sign_in, fake.clock());
  ASSERT_FALSE(start);
  EXPECT_TRUE(start.error().is(ErrorKind::Http));
  app.state->endpoints.msa_login.port = 1;  // nobody listens there
  auto unreachable = begin_sign_in(accounts(*app.state), *app.state->sign_in, fake.clock());
  ASSERT_FALSE(unreachable);
  EXPECT_TRUE(unreachable.error().is(ErrorKind::Http));
  // None of the failed starts may leave a cancel handle behind, since no poll is running that it
  // could stop.
  EXPECT_FALSE(app.state->sign_in->cancel.copy().has_value());
}

TEST_F(DeviceSignIn, SigningInAgainReplacesTheAccountAndMovesItLast) {
  // The account is listed twice, so replacing it has to remove both entries: three become two,
  // with "other" first and the new one last.
  ASSERT_TRUE(save_accounts(app.state->data_dir,
                            {Account{kProfileId, "Old", 1, std::nullopt, std::nullopt},
                             Account{"other", "Alex", 2, std::nullopt, std::nullopt},
                             Account{kProfileId, "Older", 0, std::nullopt, std::nullopt}}));
  // Real time and not FakeClock's, because added_at is expected to follow the system clock.
  const std::int64_t before = unix_time_ms();
  ASSERT_TRUE(poll());
  auto accounts = load_accounts(app.state->data_dir);
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_EQ(accounts[0].uuid, "other");
  EXPECT_EQ(accounts[1].name, "Steve");
  EXPECT_GE(accounts[1].added_at, before);
  EXPECT_EQ(load_secrets(secret_store(*app.state)).size(), 1u);
}

TEST_F(DeviceSignIn, FailuresAfterApprovalAreReported) {
  services.answer(kProfilePath, 404, "");
  auto no_profile = poll();
  ASSERT_FALSE(no_profile);
  EXPECT_EQ(errors(), std::vector<std::string>{"This account has no Minecraft profile"});
  // A missing profile stops the sign-in before any secret is stored.
  EXPECT_TRUE(load_secrets(secret_store(*app.state)).empty());

  app.shell->clear();
  services.answer(kProfilePath, 200,
                  R"({"id":"p","name":"n","skins":[{"id":"s","state":"INACTIVE","url":"u"}]})");
  // With the credential store unavailable the tokens can't be kept, and the account list must then
  // stay unwritten, or it would name an account that has no secret.
  keys->make_unavailable("no keyring");
  ASSERT_FALSE(poll());
  EXPECT_EQ(errors(), std::vector<std::string>{"Secure storage is unavailable: no keyring"});
  EXPECT_FALSE(std::filesystem::exists(app.state->data_dir / "accounts.json"));

  app.shell->clear();
  // Passing no reason makes the store available again.
  keys->make_unavailable(std::nullopt);
  auto done = poll();
  ASSERT_TRUE(done);
  // The profile's only skin is INACTIVE, so neither its URL nor a variant is taken over.
  EXPECT_EQ(done->skin_url, std::nullopt);
  EXPECT_EQ(done->skin_variant, std::nullopt);
}

TEST_F(DeviceSignIn, ADamagedAccountListIsKeptAsideBeforeItIsReplaced) {
  // A list cut off in the middle, which does not parse as JSON.
  write_text(app.state->data_dir / "accounts.json", "[{\"uuid\":");
  ASSERT_TRUE(poll());
  EXPECT_EQ(load_accounts(app.state->data_dir).size(), 1u);
  std::size_t copies = 0;
  for (const auto& e : std::filesystem::directory_iterator(app.state->data_dir))
    if (e.path().filename().string().starts_with("accounts.json.corrupt-")) {
      ++copies;
      // The copy must hold the damaged text byte for byte, since accounts.json itself now holds
      // the new list.
      EXPECT_EQ(read_text(e.path()), "[{\"uuid\":");
    }
  EXPECT_EQ(copies, 1u);
}

}  // namespace
}  // namespace quarn
