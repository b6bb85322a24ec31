/*
 * Checks how a stored refresh token is turned into a usable game token, and what remains stored
 * when that fails. refresh_account_tokens returns the stored game token while it has enough time
 * left; otherwise it asks for a grant, walks the Xbox and game services and saves the result. Most
 * tests seed one account with a chosen time to live, script the service answers, then compare the
 * returned token, the requests sent and the stored secret. Others cover concurrent callers and
 * writers, the choice of active account and the profile lookup.
 */
#include "auth/refresh.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "auth/client_id.hpp"
#include "auth/profile.hpp"
#include "auth/secret_store.hpp"
#include "auth/times.hpp"
#include "commands/contexts.hpp"
#include "platform/memory_credentials.hpp"
#include "state/settings_store.hpp"
#include "support/sign_in_services.hpp"
#include "support/test_state.hpp"
#include "support/wait_until.hpp"

namespace quarn {
namespace {

using namespace testing;

struct TokenRefresh : ::testing::Test {
  SignInServices services;
  TestApp app;
  std::shared_ptr<MemoryCredentialStore> keys = std::make_shared<MemoryCredentialStore>();

  void SetUp() override {
    app.state->endpoints = services.endpoints();
    app.state->credentials = keys;
    // The default grant hands out a new refresh token, so a test can tell by the stored number
    // whether a grant was saved.
    services.answer(kTokenPath, 200,
                    R"({"access_token":"MSA-ACCESS-2","refresh_token":"MSA-REFRESH-2"})");
  }
  // One signed-in account whose game token has `left_ms` to live.
  void signed_in(std::int64_t left_ms, const std::string& uuid = "acc") {
    ASSERT_TRUE(save_accounts(app.state->data_dir,
                              {Account{uuid, "Steve", 1, std::nullopt, std::nullopt}}));
    ASSERT_TRUE(save_secrets(
        secret_store(*app.state),
        {{uuid, Secret{"MSA-REFRESH-1", "OLD-MC", unix_time_ms() + left_ms, "x-old"}}}));
  }
  // Reads from the store each time, so it shows what was saved and not what a caller got back. A
  // missing account makes at() throw.
  Secret stored(const std::string& uuid = "acc") {
    return load_secrets(secret_store(*app.state)).at(uuid);
  }
};

TEST_F(TokenRefresh, ReusesATokenWithMoreThanTenMinutesLeft) {
  // The margin is 600'000 ms, ten minutes. The extra minute keeps the token above it even if the
  // test runs slowly.
  signed_in(600'000 + 60'000);
  auto token = refresh_account_tokens(accounts(*app.state), "acc");
  ASSERT_TRUE(token);
  EXPECT_EQ(token->mc_token, "OLD-MC");
  EXPECT_EQ(token->xuid, "x-old");
  EXPECT_EQ(services.count(kTokenPath), 0u);
}

TEST_F(TokenRefresh, RefreshesAtTheMarginAndStoresTheNewTokens) {
  // Time passes between seeding and the check, so at most ten minutes are left, which no longer
  // counts as more than ten.
  signed_in(600'000);
  auto token = refresh_account_tokens(accounts(*app.state), "acc");
  ASSERT_TRUE(token) << token.error().display();
  EXPECT_EQ(token->mc_token, "MC-TOKEN-1");
  EXPECT_EQ(token->xuid, "2535400000000001");
  auto grant = services.requests(kTokenPath);
  ASSERT_EQ(grant.size(), 1u);
  EXPECT_EQ(grant[0].body, "client_id=" + default_msa_client_id() +
                               "&grant_type=refresh_token&refresh_token=MSA-REFRESH-1&scope="
                               "XboxLive.signin+offline_access");
  // The access token from the grant, not the stored game token, is what starts the Xbox sign-in.
  EXPECT_NE(services.requests(kUserAuthPath)[0].body.find("\"d=MSA-ACCESS-2\""), std::string::npos);
  const Secret s = stored();
  EXPECT_EQ(s.msa_refresh, "MSA-REFRESH-2");
  EXPECT_EQ(s.mc_token, "MC-TOKEN-1");
  // 86'000'000 ms is 23 h 53 min 20 s, so the new expiry must lie almost a day ahead.
  EXPECT_GT(s.mc_expires_at, unix_time_ms() + 86'000'000);
}

TEST_F(TokenRefresh, NoSecretAsksForANewSignInWithoutARequest) {
  // An account on the list without any secret, so there is no refresh token to send.
  ASSERT_TRUE(
      save_accounts(app.state->data_dir, {Account{"acc", "Steve", 1, std::nullopt, std::nullopt}}));
  auto token = refresh_account_tokens(accounts(*app.state), "acc");
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().display(),
            "SIGN_IN_AGAIN: This account's sign-in expired. Remove it and sign in again.");
  EXPECT_EQ(services.count(kTokenPath), 0u);
}

TEST_F(TokenRefresh, AnUnreachableKeyIsReportedAsSuch) {
  signed_in(0);
  // Done after seeding, because saving the secrets needs the key too. The secret still exists, so
  // the error must name the storage and not ask for a new sign-in.
  keys->make_unavailable("Cannot autolaunch D-Bus without X11 $DISPLAY");
  auto token = refresh_account_tokens(accounts(*app.state), "acc");
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().display(),
            "Secure storage is unavailable: Cannot autolaunch D-Bus without X11 $DISPLAY");
  EXPECT_EQ(services.count(kTokenPath), 0u);
}

TEST_F(TokenRefresh, RefusalsOfTheGrant) {
  const std::string again =
      "SIGN_IN_AGAIN: Microsoft asked you to sign in again. Remove the account and add it back.";
  struct Case {
    int status;
    const char* body;
    std::string message;
  };
  // The error code decides, not the status: login_required with 401 also asks for a new sign-in,
  // while Invalid_Grant in the wrong case is handled as an outage. A status without a known name
  // gets a placeholder in the message.
  const Case cases[] = {
      {400, R"({"error":"invalid_grant","error_description":"AADSTS70000"})", again},
      {400, R"({"error":"interaction_required"})", again},
      {401, R"({"error":"login_required"})", again},
      {400, R"({"error":"consent_required"})", again},
      {400, R"({"error":"Invalid_Grant"})",
       "Microsoft's sign-in service isn't answering right now (400 Bad Request). Try again in a "
       "minute."},
      {400, R"({"error":"temporarily_unavailable"})",
       "Microsoft's sign-in service isn't answering right now (400 Bad Request). Try again in a "
       "minute."},
      {503, "<html>down</html>",
       "Microsoft's sign-in service isn't answering right now (503 Service Unavailable). Try again "
       "in a "
       "minute."},
      {599, "",
       "Microsoft's sign-in service isn't answering right now (599 <unknown status code>). Try "
       "again in a "
       "minute."},
  };
  for (const auto& c : cases) {
    // Seeds the account anew so that each case starts from MSA-REFRESH-1 and an expired token.
    signed_in(0);
    services.answer(kTokenPath, c.status, c.body);
    auto token = refresh_account_tokens(accounts(*app.state), "acc");
    ASSERT_FALSE(token);
    EXPECT_EQ(token.error().display(), c.message);
    // The launch tells a new sign-in from an outage by the code, not the text.
    EXPECT_EQ(token.error().code() == ErrorCode::SignInAgain, c.message == again) << c.body;
    // Even a refused grant leaves the stored secret alone.
    EXPECT_EQ(stored().msa_refresh, "MSA-REFRESH-1");
  }
}

TEST_F(TokenRefresh, AGrantWithoutARefreshTokenChangesNothing) {
  signed_in(0);
  // Without a refresh token the whole answer is rejected, because saving it would leave nothing to
  // refresh with next time.
  services.answer(kTokenPath, 200, R"({"access_token":"A"})");
  auto token = refresh_account_tokens(accounts(*app.state), "acc");
  ASSERT_FALSE(token);
  EXPECT_TRUE(token.error().is(ErrorKind::Http));
  EXPECT_EQ(stored().msa_refresh, "MSA-REFRESH-1");
}

TEST_F(TokenRefresh, AChainFailureKeepsTheNewRefreshTokenForTheNextTry) {
  signed_in(-1000);
  // The grant succeeds and a later step fails.
  services.answer(kXstsPath, 401, R"({"XErr":2148916227})");
  auto token = refresh_account_tokens(accounts(*app.state), "acc");
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().display(), "This account was banned from Xbox services.");
  // The new refresh token is saved as soon as the grant arrives, next to the old game token, so a
  // failure further along doesn't lose it.
  Secret half = stored();
  EXPECT_EQ(half.msa_refresh, "MSA-REFRESH-2");
  EXPECT_EQ(half.mc_token, "OLD-MC");

  services.answer(kXstsPath, 200, R"({"Token":"X","DisplayClaims":{"xui":[{"xid":"9"}]}})");
  services.answer(kTokenPath, 200, R"({"access_token":"A3","refresh_token":"MSA-REFRESH-3"})");
  // The stored game token is still the expired one, so this call asks for a grant again, now with
  // MSA-REFRESH-2.
  ASSERT_TRUE(refresh_account_tokens(accounts(*app.state), "acc"));
  EXPECT_NE(services.requests(kTokenPath).back().body.find("refresh_token=MSA-REFRESH-2"),
            std::string::npos);
  EXPECT_EQ(stored().msa_refresh, "MSA-REFRESH-3");
}

TEST_F(TokenRefresh, TwoCallersAtOnceShareOneGrant) {
  signed_in(0);
  std::vector<RawReply> slow{RawReply::text(200, R"({"access_token":"A","refresh_token":"R2"})")};
  // Keeps the first grant in flight long enough for the second caller to arrive while it is
  // pending.
  slow[0].delay = std::chrono::milliseconds(100);
  services.script(kTokenPath, slow);
  auto first = std::async(std::launch::async,
                          [&] { return refresh_account_tokens(accounts(*app.state), "acc"); });
  auto second = std::async(std::launch::async,
                           [&] { return refresh_account_tokens(accounts(*app.state), "acc"); });
  auto a = first.get(), b = second.get();
  ASSERT_TRUE(a && b);
  // The later caller must use the first one's result; a second grant would show up in this count.
  EXPECT_EQ(services.count(kTokenPath), 1u);
  EXPECT_EQ(a->mc_token, b->mc_token);
  EXPECT_EQ(a->xuid, b->xuid);
}

TEST_F(TokenRefresh, ASignInDuringARefreshIsNotLostAndARemovalStaysRemoved) {
  // The token answer waits until the other writer is done.
  std::atomic<bool> written{false};
  // Stands in for the token service and withholds its answer until written is set, which fixes the
  // order of the two writers.
  RawHttpServer held([&](const RawRequest&) {
    wait_until([&] { return written.load(); });
    return RawReply::text(200, R"({"access_token":"A","refresh_token":"R2"})");
  });
  // Only the token service is redirected; the rest of the chain still goes to services.
  app.state->endpoints.msa_login = {"http", "127.0.0.1", held.port(), ""};
  signed_in(0);
  auto refresh = std::async(std::launch::async,
                            [&] { return refresh_account_tokens(accounts(*app.state), "acc"); });
  // Once the request has arrived, the refresh has already read the old secrets, so the change
  // below happens behind its back.
  EXPECT_TRUE(wait_until([&] { return held.request_count() == 1; }));
  EXPECT_TRUE(update_secrets(secret_store(*app.state), [](SecretMap& m) {
    m["newcomer"] = Secret{"r", "t", 1, "x"};
    return true;
  }));
  written = true;
  ASSERT_TRUE(refresh.get());
  // The refresh must merge its result into the current secrets. Writing back the map it read at
  // the start would drop the newcomer.
  EXPECT_EQ(load_secrets(secret_store(*app.state)).count("newcomer"), 1u);

  written = false;
  signed_in(0);
  refresh = std::async(std::launch::async,
                       [&] { return refresh_account_tokens(accounts(*app.state), "acc"); });
  // The server counts requests over the whole test, so the second refresh makes it 2.
  EXPECT_TRUE(wait_until([&] { return held.request_count() == 2; }));
  EXPECT_TRUE(
      update_secrets(secret_store(*app.state), [](SecretMap& m) { return m.erase("acc") > 0; }));
  written = true;
  auto after = refresh.get();
  ASSERT_FALSE(after);
  // The grant itself succeeded, but the account was removed meanwhile, so the caller is told to
  // sign in and the secret isn't created again.
  EXPECT_EQ(after.error().display(),
            "SIGN_IN_AGAIN: This account's sign-in expired. Remove it and sign in again.");
  EXPECT_EQ(load_secrets(secret_store(*app.state)).count("acc"), 0u);
}

TEST_F(TokenRefresh, ActiveAccountAndRequireAccount) {
  auto none = require_account(accounts(*app.state));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().display(), "NO_ACCOUNT: Sign in with a Microsoft account first.");
  EXPECT_EQ(active_account(folders(*app.state)), std::nullopt);

  ASSERT_TRUE(
      save_accounts(app.state->data_dir, {Account{"a", "A", 1, std::nullopt, std::nullopt},
                                          Account{"b", "B", 2, std::nullopt, std::nullopt}}));
  // With no active account set, the first on the list is used.
  EXPECT_EQ(active_account(folders(*app.state))->uuid, "a");
  app.change_settings([&](Settings& s) { s.active_account = "b"; });
  EXPECT_EQ(active_account(folders(*app.state))->uuid, "b");
  // An ID that is no longer on the list falls back to the first account as well.
  app.change_settings([&](Settings& s) { s.active_account = "removed"; });
  EXPECT_EQ(active_account(folders(*app.state))->uuid, "a");

  // One hour is well above the ten-minute margin, so require_account can hand out the stored MC-A.
  ASSERT_TRUE(save_secrets(secret_store(*app.state),
                           {{"a", Secret{"r", "MC-A", unix_time_ms() + 3'600'000, "x"}}}));
  auto access = require_account(accounts(*app.state));
  ASSERT_TRUE(access);
  EXPECT_EQ(access->account.name, "A");
  EXPECT_EQ(access->mc_token, "MC-A");
}

TEST_F(TokenRefresh, ProfileLookup) {
  auto found = fetch_mc_profile(*app.state->client, services.endpoints(), "MC");
  // Two layers are checked: the outer result says whether the lookup worked, the inner one whether
  // a profile exists.
  ASSERT_TRUE(found && *found);
  EXPECT_EQ((*found)->skins.size(), 2u);
  EXPECT_EQ(services.requests(kProfilePath)[0].header("Authorization"), "Bearer MC");
  services.answer(kProfilePath, 404, R"({"error":"NOT_FOUND"})");
  auto none = fetch_mc_profile(*app.state->client, services.endpoints(), "MC");
  // A 404 is a successful lookup that found no profile, while the 401 below is an error.
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  services.answer(kProfilePath, 401, "");
  auto refused = fetch_mc_profile(*app.state->client, services.endpoints(), "MC");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().is(ErrorKind::Http));
  // A profile with nothing but an ID is incomplete, so the lookup fails instead of returning it
  // half filled.
  services.answer(kProfilePath, 200, R"({"id":"p"})");
  EXPECT_FALSE(fetch_mc_profile(*app.state->client, services.endpoints(), "MC"));
}

}  // namespace
}  // namespace quarn
