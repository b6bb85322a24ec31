#include "auth/xbox.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "auth/times.hpp"
#include "net/http_client.hpp"
#include "support/sign_in_services.hpp"

namespace quarn {
namespace {

using namespace testing;

struct XboxChain : ::testing::Test {
  SignInServices services;
  std::shared_ptr<HttpClient> client = *HttpClient::create();
  // Each call runs the whole chain anew; the token given here shows up in the first request as
  // d=MSA-ACCESS.
  Result<XboxLogin> run() { return sign_in_with_xbox(*client, services.endpoints(), "MSA-ACCESS"); }
};

TEST_F(XboxChain, SendsTheThreeRequestsWithTheRealPartiesNamed) {
  // The expiry is computed from the clock inside the call, so it can only be bracketed: no earlier
  // than this moment plus one day (86,400,000 ms), no later than the moment after the call plus
  // one day.
  const std::int64_t before = unix_time_ms();
  auto login = run();
  ASSERT_TRUE(login) << login.error().display();
  EXPECT_EQ(login->mc_token, "MC-TOKEN-1");
  EXPECT_EQ(login->xuid, "2535400000000001");
  EXPECT_GE(login->mc_expires_at, before + 86'400'000);
  EXPECT_LE(login->mc_expires_at, unix_time_ms() + 86'400'000);

  auto user = services.requests(kUserAuthPath);
  ASSERT_EQ(user.size(), 1u);
  EXPECT_EQ(user[0].method, "POST");
  EXPECT_EQ(user[0].header("Content-Type"), "application/json");
  EXPECT_EQ(user[0].header("Authorization"), std::nullopt);
  EXPECT_EQ(
      user[0].body,
      R"({"Properties":{"AuthMethod":"RPS","RpsTicket":"d=MSA-ACCESS","SiteName":"user.auth.xboxlive.com"},)"
      R"("RelyingParty":"http://auth.xboxlive.com","TokenType":"JWT"})");
  auto xsts = services.requests(kXstsPath);
  ASSERT_EQ(xsts.size(), 1u);
  // USER-TOKEN-1 is the token from the first answer, which shows that the steps are linked.
  EXPECT_EQ(xsts[0].body, R"({"Properties":{"SandboxId":"RETAIL","UserTokens":["USER-TOKEN-1"]},)"
                          R"("RelyingParty":"rp://api.minecraftservices.com/","TokenType":"JWT"})");
  auto mc = services.requests(kLoginPath);
  ASSERT_EQ(mc.size(), 1u);
  // The user hash comes from the user authentication, not from XSTS.
  EXPECT_EQ(mc[0].body, R"({"identityToken":"XBL3.0 x=UHS-1;XSTS-TOKEN-1"})");
}

TEST_F(XboxChain, XstsRefusalCodes) {
  // Known codes get their own sentence and any other whole number is quoted, even 2148916234,
  // which lies between known ones. A body that isn't an object, or whose XErr is missing,
  // negative, fractional or a text, counts as code 0.
  const std::pair<const char*, std::string> cases[] = {
      {R"({"XErr":2148916227})", "This account was banned from Xbox services."},
      {R"({"XErr":2148916229})",
       "This account needs an adult's permission to play online. An adult can grant it at "
       "account.microsoft.com/family."},
      {R"({"XErr":2148916233,"Message":""})",
       "This Microsoft account doesn't have an Xbox profile yet. Sign in once at minecraft.net to "
       "create one, then try again."},
      {R"({"XErr":2148916235})", "Xbox Live isn't available in your country or region."},
      {R"({"XErr":2148916236})",
       "This account needs age verification on xbox.com before it can sign in."},
      {R"({"XErr":2148916237})",
       "This account needs age verification on xbox.com before it can sign in."},
      {R"({"XErr":2148916238})",
       "This is a child account. An adult must add it to a Microsoft family before it can play."},
      {R"({"XErr":2148916234})", "Xbox sign-in failed (error 2148916234)."},
      {R"({"XErr":7})", "Xbox sign-in failed (error 7)."},
      {"", "Xbox sign-in failed (error 0)."},
      {"not json", "Xbox sign-in failed (error 0)."},
      {R"({"Message":"x"})", "Xbox sign-in failed (error 0)."},
      {R"({"XErr":-1})", "Xbox sign-in failed (error 0)."},
      {R"({"XErr":1.5})", "Xbox sign-in failed (error 0)."},
      {R"({"XErr":"2148916227"})", "Xbox sign-in failed (error 0)."},
      {R"([2148916227])", "Xbox sign-in failed (error 0)."},
  };
  for (const auto& [body, message] : cases) {
    services.answer(kXstsPath, 401, body);
    auto login = run();
    ASSERT_FALSE(login) << body;
    EXPECT_EQ(login.error().display(), message) << body;
  }
  // Counted over all the cases at once: after a refusal the chain must stop and never reach the
  // Minecraft login.
  EXPECT_EQ(services.count(kLoginPath), 0u);
}

TEST_F(XboxChain, StatusFailuresOfEachStep) {
  struct Case {
    const char* path;
    int status;
    const char* message;  // {} is where the server's address goes
  };
  const Case cases[] = {
      {kUserAuthPath, 401,
       "Xbox Live sign-in failed: HTTP status client error (401 Unauthorized) for url "
       "({}/user/authenticate)"},
      {kXstsPath, 403,
       "Xbox sign-in failed: HTTP status client error (403 Forbidden) for url ({}/xsts/authorize)"},
      {kLoginPath, 403,
       "Minecraft rejected this sign-in: the app hasn't been approved by Mojang for Minecraft "
       "sign-in yet. Please try again later."},
      {kLoginPath, 503,
       "Minecraft sign-in failed: HTTP status server error (503 Service Unavailable) for url "
       "({}/authentication/login_with_xbox)"},
  };
  for (const auto& c : cases) {
    // A new set of services for each case, since an earlier case's failing answer would otherwise
    // stop the chain before the step under test.
    SignInServices fresh;
    // Every case sends a body with a known refusal code. The 403 from XSTS still gives the general
    // message, so the code is only looked at for a 401.
    fresh.answer(c.path, c.status, R"({"XErr":2148916227})");
    auto login = sign_in_with_xbox(*client, fresh.endpoints(), "MSA-ACCESS");
    ASSERT_FALSE(login);
    EXPECT_EQ(login.error().display(),
              fmt::format(fmt::runtime(c.message), fresh.endpoints().xsts.base()));
  }
}

TEST_F(XboxChain, LoginAnswers) {
  struct Case {
    const char* body;
    std::optional<std::int64_t> lifetime_ms;  // none: the chain fails
    std::string error = {};
  };
  // A missing, fractional, textual or too large expires_in falls back to one day;
  // 9223372036854775808 is one more than a signed 64-bit number holds. A negative one is taken as
  // it is, so -5 gives an expiry 5,000 ms in the past.
  const Case cases[] = {
      {R"({"access_token":"T"})", 86'400'000},
      {R"({"access_token":"T","expires_in":-5})", -5'000},
      {R"({"access_token":"T","expires_in":3600.5})", 86'400'000},
      {R"({"access_token":"T","expires_in":"3600"})", 86'400'000},
      {R"({"access_token":"T","expires_in":9223372036854775808})", 86'400'000},
      {R"({})", std::nullopt, "Minecraft sign-in returned no token"},
      {R"([])", std::nullopt, "Minecraft sign-in returned no token"},
      {R"({"access_token":5})", std::nullopt, "Minecraft sign-in returned no token"},
  };
  for (const auto& c : cases) {
    services.answer(kLoginPath, 200, c.body);
    const std::int64_t before = unix_time_ms();
    auto login = run();
    const std::int64_t after = unix_time_ms();
    if (!c.lifetime_ms) {
      ASSERT_FALSE(login) << c.body;
      EXPECT_EQ(login.error().display(), c.error);
      continue;
    }
    ASSERT_TRUE(login) << c.body << ": " << login.error().display();
    EXPECT_GE(login->mc_expires_at, before + *c.lifetime_ms) << c.body;
    EXPECT_LE(login->mc_expires_at, after + *c.lifetime_ms) << c.body;
  }
  // A lifetime too long for the clock ends at the end of time, not before now.
  services.answer(kLoginPath, 200, R"({"access_token":"T","expires_in":9223372036854775807})");
  // This value still fits in 64 bits, so the one-day fallback doesn't apply, but turning it into
  // milliseconds would overflow; the result is held at the maximum instead.
  auto far = run();
  ASSERT_TRUE(far);
  EXPECT_EQ(far->mc_expires_at, std::numeric_limits<std::int64_t>::max());
  services.answer(kLoginPath, 200, "<html>");
  auto broken = run();
  ASSERT_FALSE(broken);
  // A body that isn't JSON is an Http error, unlike valid JSON without a usable token, which has
  // its own message above.
  EXPECT_TRUE(broken.error().is(ErrorKind::Http));
}

TEST_F(XboxChain, ClaimsAreOptionalButMustBeTexts) {
  services.answer(kUserAuthPath, 200, R"({"Token":"U","DisplayClaims":{"xui":[]}})");
  services.answer(kXstsPath, 200, R"(["X",{"xui":[{"uhs":"h"}]}])");  // the array form of a record
  auto login = run();
  ASSERT_TRUE(login) << login.error().display();
  EXPECT_EQ(login->xuid, "");
  // With no claims in the first answer the hash between x= and the semicolon is empty. The h
  // offered by XSTS isn't used in its place.
  EXPECT_EQ(services.requests(kLoginPath).back().body, R"({"identityToken":"XBL3.0 x=;X"})");

  services.answer(kUserAuthPath, 200, R"({"Token":"U","DisplayClaims":{"xui":[{"uhs":5}]}})");
  auto broken = run();
  ASSERT_FALSE(broken);
  // Column 45 is the digit 5 itself: a claim may be absent, but one of the wrong type fails the
  // sign-in.
  EXPECT_EQ(broken.error().display(),
            "Network error: error decoding response body: invalid type: integer `5`, expected a "
            "string at "
            "line 1 column 45");
}

TEST(MsaTokens, BothTokensAreRequired) {
  HttpResponse resp;
  resp.body = R"({"access_token":"A","refresh_token":"R","expires_in":3600})";
  auto tokens = parse_msa_tokens(resp);
  ASSERT_TRUE(tokens);
  EXPECT_EQ(tokens->refresh_token, "R");
  resp.body = R"({"access_token":"A"})";
  auto missing = parse_msa_tokens(resp);
  ASSERT_FALSE(missing);
  // Column 20 is the closing brace, the point at which the object is known to lack the field.
  EXPECT_EQ(missing.error().display(),
            "Network error: error decoding response body: missing field `refresh_token` at line 1 "
            "column 20");
}

}  // namespace
}  // namespace quarn
