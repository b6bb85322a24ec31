// The cosmetics commands against the loopback service, with real proofs made
// from a key of the test's own and checked there.

#include "cosmetics/cosmetics_service.hpp"

#include <gtest/gtest.h>

#include "auth/accounts.hpp"
#include "auth/secret_store.hpp"
#include "commands/contexts.hpp"
#include "cosmetics/session_token.hpp"
#include "platform/memory_credentials.hpp"
#include "support/cosmetics_service.hpp"
#include "support/sign_in_services.hpp"
#include "support/stored_secrets.hpp"
#include "support/test_state.hpp"
#include "support/wait_until.hpp"
#include "util/clock.hpp"
#include "util/hash.hpp"

namespace quarn {
namespace {

using namespace testing;
using json::Value;

constexpr const char* kUuid = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
constexpr const char* kDashless = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
constexpr const char* kCape =
    R"({"id":"aurora","url":"https://cosmetics.invalid/capes/aurora.png","w":64,"h":32,"frames":1,"delay":100})";

struct Cosmetics : ::testing::Test {
  SignInServices services;
  CosmeticsService cosmetics;
  TestApp app;

  void SetUp() override {
    app.state->endpoints = services.endpoints();
    app.state->endpoints.cosmetics = cosmetics.endpoint();
    app.state->credentials = std::make_shared<MemoryCredentialStore>();
    services.answer(kCertificatesPath, 200, certificates_json());
    cosmetics.require_key(player_keys().public_der);
  }
  void TearDown() override {
    EXPECT_EQ(cosmetics.refusals(), std::vector<std::string>{});
    for (const auto& r : cosmetics.requests()) EXPECT_FALSE(r.header("Authorization")) << r.target;
  }
  void sign_in() {
    ASSERT_TRUE(save_accounts(app.state->data_dir,
                              {Account{kUuid, "Steve", 1, std::nullopt, std::nullopt}}));
    ASSERT_TRUE(testing::store_secrets(
        secret_store(*app.state),
        {{kUuid, Secret{"MSA-REFRESH", "MC-TOKEN", unix_time_ms() + 86'400'000, "x"}}}));
  }
  Reply call(const std::string& name, const Value& args = Value::object()) {
    return app.invoke(name, args);
  }
  // The last body the cape endpoint got, with its proof checked and cut out.
  std::string sent_cape_body(const std::string& purpose) {
    auto puts = cosmetics.requests("/v1/me/cape");
    if (puts.empty()) return "";
    EXPECT_EQ(puts.back().method, "PUT");
    EXPECT_EQ(puts.back().header("Content-Type"), "application/json");
    auto proof = Value::parse(puts.back().body)["proof"];
    EXPECT_EQ(proof_fault(proof, purpose, player_keys().public_der), "");
    std::string body = puts.back().body;
    auto at = body.find(proof.dump());
    EXPECT_NE(at, std::string::npos) << body;
    return at == std::string::npos ? body : body.replace(at, proof.dump().size(), "P");
  }
};

TEST_F(Cosmetics, StatusAsksForAllThreeAtOnce) {
  sign_in();
  cosmetics.set_cape(kDashless, Value::parse(kCape));
  cosmetics.hold_until(3, testing::kPatience);
  auto r = call("cosmetics_status");
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(r.json, std::string(R"({"cape":)") + kCape +
                        R"(,"presets":[{"slug":"aurora","name":"Aurora","cape":)" + kCape +
                        R"(}],"online":3,"players":42})");
  EXPECT_EQ(cosmetics.requests(std::string("/v1/players/") + kDashless).size(), 1u);
}

TEST_F(Cosmetics, StatusWithNobodySignedInAsksTwice) {
  cosmetics.hold_until(2, testing::kPatience);
  auto r = call("cosmetics_status");
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_TRUE(r.json.starts_with(R"({"cape":null,"presets":[{"slug":"aurora")")) << r.json;
  EXPECT_EQ(cosmetics.requests().size(), 2u);
}

TEST_F(Cosmetics, StatsCountsAreWholeNumbersOnly) {
  struct Case {
    int status;
    const char* body;
    const char* counts;
  } cases[] = {
      {200, R"({"online":7,"players":18446744073709551615})",
       R"("online":7,"players":18446744073709551615})"},
      {200, R"({"online":5.0,"players":1})", R"("online":null,"players":1})"},
      {200, R"({"online":-1,"players":1e1})", R"("online":null,"players":null})"},
      {200, R"({"online":"5","players":18446744073709551616})", R"("online":null,"players":null})"},
      {200, R"({"players":2})", R"("online":null,"players":2})"},
      {200, R"({"online":1,"online":2,"players":2})", R"("online":null,"players":null})"},
      {200, "[1,2]", R"("online":null,"players":null})"},
      {200, "not json", R"("online":null,"players":null})"},
      {500, R"({"online":1,"players":2})", R"("online":null,"players":null})"},
  };
  for (const auto& c : cases) {
    cosmetics.answer("/v1/stats", c.status, c.body);
    auto r = call("cosmetics_status");
    ASSERT_TRUE(r.ok) << c.body << ": " << r.json;
    EXPECT_TRUE(r.json.ends_with(c.counts)) << c.body << ": " << r.json;
  }
}

TEST_F(Cosmetics, AnUnreadableCurrentCapeIsNoCape) {
  sign_in();
  const std::string players = std::string("/v1/players/") + kDashless;
  for (auto [status, body] : std::vector<std::pair<int, std::string>>{
           {200, R"({"cape":{"id":"a","w":1,"h":1,"frames":1,"delay":1}})"},
           {200, R"({"cape":{"id":"a","url":"u","w":4294967296,"h":1,"frames":1,"delay":1}})"},
           {200, R"({"cape":{"id":"a","url":"u","w":1.0,"h":1,"frames":1,"delay":1}})"},
           {200, R"([{"cape":null}])"},
           {200, "{"},
           {404, R"({"error":"unknown player"})"},
       }) {
    cosmetics.answer(players, status, body);
    auto r = call("cosmetics_status");
    ASSERT_TRUE(r.ok) << body << ": " << r.json;
    EXPECT_TRUE(r.json.starts_with(R"({"cape":null,"presets":[{)")) << body << ": " << r.json;
  }
}

TEST_F(Cosmetics, APresetsFailureFailsTheWholeStatus) {
  sign_in();
  struct Case {
    int status;
    const char* body;
    const char* error;  // the start of the message
  } cases[] = {
      {200, R"({"other":[]})", "Unexpected data: missing field `presets`"},
      {200, R"({"presets":null})", "Unexpected data: invalid type: null, expected a sequence"},
      {200, R"({"presets":[{"slug":"a","name":"A"}]})", "Unexpected data: missing field `cape`"},
      {200, R"([[]])", "Unexpected data: invalid type: sequence"},
      {200, "<html>", "Network error: error decoding response body: expected value"},
      {503, R"({"error":"Down for a moment."})", "Down for a moment."},
      {503, R"({"error":5})", "Quarn's cape server answered 503 Service Unavailable."},
  };
  for (const auto& c : cases) {
    cosmetics.answer("/v1/presets", c.status, c.body);
    auto error = app.refused("cosmetics_status");
    EXPECT_TRUE(error.starts_with(c.error)) << c.body << ": " << error;
  }
}

TEST_F(Cosmetics, ACapeChoiceSendsItsFormWithAProofForIt) {
  sign_in();
  const std::string image = "iVBORw0KGgo=";
  const std::string image_purpose = "cape:image:" + sha256_hex(image);
  struct Case {
    Value args;
    std::string purpose;
    std::string body;
  } cases[] = {
      {Value::object(), "cape:remove", R"({"name":"Steve","proof":P,"remove":true})"},
      {{{"frames", 2}, {"delay", 50}, {"preset", nullptr}},
       "cape:remove",
       R"({"name":"Steve","proof":P,"remove":true})"},
      {{{"preset", "aurora"}, {"image", image}, {"frames", 3}},
       "cape:preset:aurora",
       R"({"name":"Steve","preset":"aurora","proof":P})"},
      {{{"image", image}},
       image_purpose,
       R"({"delay":100,"frames":null,"image":")" + image + R"(","name":"Steve","proof":P})"},
      {{{"image", image}, {"frames", 4}, {"delay", 0}},
       image_purpose,
       R"({"delay":0,"frames":4,"image":")" + image + R"(","name":"Steve","proof":P})"},
  };
  std::size_t sent = 0;
  for (const auto& c : cases) {
    auto r = call("set_quarn_cape", c.args);
    ASSERT_TRUE(r.ok) << c.args << ": " << r.json;
    ASSERT_EQ(cosmetics.requests("/v1/me/cape").size(), ++sent);
    EXPECT_EQ(sent_cape_body(c.purpose), c.body) << c.args;
  }
  // The reply is the cape the service now shows.
  EXPECT_EQ(call("set_quarn_cape", {{"preset", "aurora"}}).json, kCape);
  EXPECT_EQ(cosmetics.cape_of(kDashless), Value::parse(kCape));
  EXPECT_EQ(call("set_quarn_cape", Value::object()).json, "null");
  EXPECT_FALSE(cosmetics.cape_of(kDashless));
}

TEST_F(Cosmetics, TheImageSizeIsCheckedBeforeTheProof) {
  sign_in();
  const std::string largest(kCapeImageMaxChars, 'A');
  ASSERT_TRUE(call("set_quarn_cape", {{"image", largest}}).ok);
  EXPECT_EQ(services.count(kCertificatesPath), 1u);
  for (const Value& args :
       {Value{{"image", largest + "A"}}, Value{{"image", largest + "A"}, {"preset", "aurora"}}})
    EXPECT_EQ(app.refused("set_quarn_cape", args), "That cape is too big. Keep it under 1.5 MB.");
  EXPECT_EQ(services.count(kCertificatesPath), 1u);
  EXPECT_EQ(cosmetics.requests("/v1/me/cape").size(), 1u);
}

TEST_F(Cosmetics, ArgumentAndAccountErrorsComeBeforeAnyRequest) {
  EXPECT_NE(app.refused("set_quarn_cape", {{"frames", "2"}})
                .find("invalid args `frames` for command `set_quarn_cape`"),
            std::string::npos);
  EXPECT_NE(app.refused("set_quarn_cape", {{"delay", -1}})
                .find("invalid args `delay` for command `set_quarn_cape`"),
            std::string::npos);
  for (const char* command : {"set_quarn_cape", "delete_quarn_data"})
    EXPECT_EQ(app.refused(command), "NO_ACCOUNT: Sign in with a Microsoft account first.");
  EXPECT_TRUE(cosmetics.requests().empty());
  EXPECT_EQ(services.count(kCertificatesPath), 0u);
}

TEST_F(Cosmetics, ACapeChangeTheServiceRefusesOrAnswersOddly) {
  sign_in();
  struct Case {
    int status;
    const char* body;
    bool ok;
    const char* reply;  // the value, or the start of the error
  } cases[] = {
      {200, R"({"other":1})", true, "null"},
      {200, R"({"cape":null})", true, "null"},
      {200, R"({"cape":{"id":"x"}})", true, "null"},
      {200, "[]", true, "null"},
      {204, "", false, "Network error: error decoding response body: "},
      {400, R"({"error":"That picture isn't a cape."})", false, "That picture isn't a cape."},
      {429, "slow down", false, "Quarn's cape server answered 429 Too Many Requests."},
  };
  for (const auto& c : cases) {
    cosmetics.answer("/v1/me/cape", c.status, c.body);
    auto r = call("set_quarn_cape", {{"preset", "aurora"}});
    EXPECT_EQ(r.ok, c.ok) << c.body << ": " << r.json;
    std::string got = r.ok ? r.json : Value::parse(r.json).get<std::string>();
    EXPECT_TRUE(got.starts_with(c.reply)) << c.body << ": " << got;
  }
}

TEST_F(Cosmetics, NoProofMeansNothingIsSent) {
  sign_in();
  services.answer(kCertificatesPath, 403, "");
  const std::string refused =
      "Mojang didn't hand out this account's key (403 Forbidden). Try signing in again.";
  EXPECT_EQ(app.refused("set_quarn_cape", {{"preset", "aurora"}}), refused);
  EXPECT_EQ(app.refused("delete_quarn_data"), refused);
  EXPECT_TRUE(cosmetics.requests().empty());
}

TEST_F(Cosmetics, DeletingEmptiesTheSessionSlotOnlyWhenTheServiceAgrees) {
  sign_in();
  auto& slot = app.state->cosmetics_session->entry;
  slot.replace(CosmeticsSession{"another-account", "COSMETICS-TOKEN", unix_time_ms() + 86'400'000});
  cosmetics.answer("/v1/me", 500, R"({"error":"Try again later."})");
  EXPECT_EQ(app.refused("delete_quarn_data"), "Try again later.");
  EXPECT_TRUE(slot.copy());

  cosmetics.set_cape(kDashless, Value::parse(kCape));
  cosmetics.script("/v1/me", {});
  auto r = call("delete_quarn_data");
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(r.json, "null");
  EXPECT_FALSE(slot.copy());
  EXPECT_FALSE(cosmetics.cape_of(kDashless));
  auto sent = cosmetics.requests("/v1/me").back();
  EXPECT_EQ(sent.method, "DELETE");
  auto proof = Value::parse(sent.body)["proof"];
  EXPECT_EQ(proof_fault(proof, "delete", player_keys().public_der), "");
  EXPECT_EQ(sent.body, R"({"name":"Steve","proof":)" + proof.dump() + "}");
}

TEST_F(Cosmetics, SupportedOnlyForFabricWithTheJarOfTheVersionLine) {
  const auto mods = app.state->resource_dir / "resources/mods";
  std::filesystem::create_directories(mods / "quarn-cosmetics-1.8.jar");
  write_text(mods / "quarn-cosmetics-1.21.jar", "jar");
  // A version from the UI names a jar of the mods folder, not one below it.
  write_text(mods / "quarn-cosmetics-x/y.jar", "jar");
  struct Case {
    const char* loader;
    const char* version;
    bool supported;
  } cases[] = {
      {"fabric", "1.21.4", true}, {"fabric", "1.21", true},    {"Fabric", "1.21.4", false},
      {"quilt", "1.21.4", false}, {"fabric", "1.20.1", false}, {"fabric", "1.8.9", false},
      {"fabric", "x/y", false},
  };
  for (const auto& c : cases) {
    auto r = call("cosmetics_supported", {{"loader", c.loader}, {"gameVersion", c.version}});
    ASSERT_TRUE(r.ok) << r.json;
    EXPECT_EQ(r.json, c.supported ? "true" : "false") << c.loader << " " << c.version;
  }
  EXPECT_NE(app.refused("cosmetics_supported", {{"loader", "fabric"}})
                .find("invalid args `gameVersion` for command `cosmetics_supported`"),
            std::string::npos);
}

}  // namespace
}  // namespace quarn
