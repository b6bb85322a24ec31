/*
 * Runs cosmetics_token against a loopback HTTP server and checks the two helpers that match a game
 * version to its companion jar. The fixture puts the server's address and a recording proof maker
 * into the app state, then token() calls the code under test with a clock the test moves by hand.
 * The session slot also lives in that state, so what one call keeps the next may reuse. A test
 * queues its replies with answer() before the first request, because the handler needs at least
 * one.
 */
#include "cosmetics/session_token.hpp"

#include <gtest/gtest.h>

#include "commands/contexts.hpp"
#include "cosmetics/companion_mod.hpp"
#include "cosmetics/proof_seam.hpp"
#include "support/raw_http_server.hpp"
#include "support/test_state.hpp"

namespace quarn {
namespace {

using testing::RawReply;
using testing::RawRequest;

// The service at a loopback address and a proof maker that records what it
// was asked for.
struct CosmeticsFixture : ::testing::Test {
  testing::TestApp app;
  std::vector<RawReply> replies;
  testing::RawHttpServer server{[this](const RawRequest&) {
    std::lock_guard lock(m);
    // The last reply is never dropped, so it answers every later request too: a queue of a, b
    // gives a, b, b.
    auto r = replies.size() > 1 ? replies.front() : replies.back();
    if (replies.size() > 1) replies.erase(replies.begin());
    return r;
  }};
  std::mutex m;
  std::vector<std::string> purposes;
  std::int64_t now = 1'000'000'000;

  void SetUp() override {
    app.state->endpoints.cosmetics = *parse_endpoint(server.url(""));
    ProofSeam proof;
    // The signature is built from the token it was given, so the request body shows which token
    // got here: "mc-token" becomes "sig-of-mc-token".
    proof.build_proof = [this](const Services&, const std::string& uuid, const std::string& token,
                               const std::string& purpose) -> Result<json::Value> {
      purposes.push_back(purpose);
      return json::Value{{"uuid", uuid}, {"signature", "sig-of-" + token}};
    };
    app.state->seams.proof = std::make_shared<const ProofSeam>(std::move(proof));
  }
  std::optional<CosmeticsSession> held() const {
    return app.state->cosmetics_session->entry.copy();
  }

  void answer(std::vector<RawReply> r) {
    std::lock_guard lock(m);
    replies = std::move(r);
  }
  // The auth is built anew on each call, so a seam swapped between calls takes effect at the next
  // one.
  std::optional<std::string> token(const std::string& uuid = "u1") {
    CosmeticsAuth auth{services(*app.state), *app.state->cosmetics_session, app.state->seams.proof};
    return cosmetics_token(auth, uuid, "Steve", "mc-token", [this] { return now; });
  }
};

// `extra` is spliced in as raw text, so it must be empty or start with a comma.
RawReply token_reply(const std::string& token,
                     const std::string& extra = R"(,"expiresIn":10000000)") {
  return RawReply::text(200, R"({"token":")" + token + "\"" + extra + "}");
}

TEST_F(CosmeticsFixture, TheRequestCarriesNameAndProofAndTheTokenIsKept) {
  answer({token_reply("t1")});
  EXPECT_EQ(token(), "t1");
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].target, "/v1/auth");
  // Compared as text, so key order counts: signature comes before uuid although the proof maker
  // lists uuid first.
  EXPECT_EQ(reqs[0].body,
            R"({"name":"Steve","proof":{"signature":"sig-of-mc-token","uuid":"u1"}})");
  EXPECT_FALSE(reqs[0].header("Authorization"));
  EXPECT_EQ(purposes, std::vector<std::string>{"auth"});
  ASSERT_TRUE(held());
  EXPECT_EQ(held()->expires_at_ms, now + 10'000'000);
}

TEST_F(CosmeticsFixture, ReusedOnlyWithMoreThanTwoHoursLeftAndForTheSameAccount) {
  // expires at now + 10,000,000: reused while more than 7,200,000 are left.
  answer({token_reply("t1"), token_reply("t2"), token_reply("t3"), token_reply("t4")});
  EXPECT_EQ(token(), "t1");
  now += 10'000'000 - 7'200'001;  // 7,200,001 left
  EXPECT_EQ(token(), "t1");
  // The bound is strict: at exactly 7,200,000 the token is no longer reused, and t2 starts a full
  // lifetime from the moved clock.
  now += 1;  // exactly 7,200,000 left
  EXPECT_EQ(token(), "t2");
  // t2 still has its whole lifetime left here, so only the change of account can force this
  // request.
  EXPECT_EQ(token("u2"), "t3");  // another account never gets the cached one
  EXPECT_EQ(token("u1"), "t4");  // and it replaced the slot
  // Five calls but four requests: the second call was served from the slot.
  EXPECT_EQ(server.request_count(), 4u);
}

TEST_F(CosmeticsFixture, NoLifetimeIsStaleAtOnce) {
  // The clock stands still between these calls, so t2 and t3 show that the token before was handed
  // out but not reused.
  answer({token_reply("t1", ""), token_reply("t2", R"(,"expiresIn":1.5)"), token_reply("t3")});
  EXPECT_EQ(token(), "t1");
  EXPECT_EQ(token(), "t2");
  EXPECT_EQ(token(), "t3");
}

TEST_F(CosmeticsFixture, EveryFailureGivesNoToken) {
  for (auto reply :
       {RawReply::text(403, R"({"error":"banned"})"), RawReply::text(200, R"({"expiresIn":5})"),
        RawReply::text(200, "not json"), RawReply::text(200, R"({"token":5})")}) {
    // A single reply repeats, so a second attempt would meet the same failure.
    answer({reply});
    EXPECT_EQ(token(), std::nullopt) << reply.body;
  }
  EXPECT_FALSE(held());
  // No proof can be made: nothing is asked.
  app.state->seams.proof = std::make_shared<const ProofSeam>();
  auto before = server.request_count();
  EXPECT_EQ(token(), std::nullopt);
  EXPECT_EQ(server.request_count(), before);
}

TEST(CompanionMod, JarOfTheVersionLine) {
  for (auto [version, line] :
       std::vector<std::pair<std::string, std::string>>{{"1.21.4", "1.21"},
                                                        {"1.21", "1.21"},
                                                        {"1.8.9", "1.8"},
                                                        {"24w14a", "24w14a"},
                                                        {"1.21-pre1", "1.21-pre1"},
                                                        {"1.20.1.5", "1.20"}})
    EXPECT_EQ(companion_mod_line(version), line) << version;

  testing::TempDir dir;
  // A folder with the jar's exact name must not count as the jar, which is why 1.20.1 finds
  // nothing below.
  std::filesystem::create_directories(dir / "resources/mods/quarn-cosmetics-1.20.jar");  // a folder
  testing::write_text(dir / "resources/mods/quarn-cosmetics-1.21.jar", "jar");
  EXPECT_EQ(cosmetics_mod_jar(dir.path(), "1.21.4"),
            dir / "resources/mods/quarn-cosmetics-1.21.jar");
  EXPECT_EQ(cosmetics_mod_jar(dir.path(), "1.20.1"), std::nullopt);
  EXPECT_EQ(cosmetics_mod_jar(dir.path(), "1.19"), std::nullopt);
}

}  // namespace
}  // namespace quarn
