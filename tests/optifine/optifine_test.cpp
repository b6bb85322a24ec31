// The OptiFine cape and the cape editor's sign-in, against loopback servers
// for OptiFine and the session server.

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <regex>

#include "auth/accounts.hpp"
#include "auth/secret_store.hpp"
#include "commands/contexts.hpp"
#include "optifine/optifine_cape.hpp"
#include "platform/memory_credentials.hpp"
#include "skins/skin_png.hpp"
#include "support/png_header.hpp"
#include "support/raw_http_server.hpp"
#include "support/session_server.hpp"
#include "support/stored_secrets.hpp"
#include "support/test_state.hpp"
#include "util/clock.hpp"

namespace quarn {
namespace {

using namespace testing;
using json::Value;

constexpr const char* kToken = "MC-OPTIFINE-TOKEN";
constexpr const char* kUuid = "5d0c1a2b-3e4f-4a5b-8c6d-7e8f9a0b1c2d";
constexpr const char* kBadName = "This account's name can't be used with OptiFine.";

// Both servers listen on loopback and SetUp points the app's endpoints at them, so a command makes
// real HTTP requests and the test reads back what reached each side. The cape server answers 404
// until a test calls serve().
struct OptiFineTest : ::testing::Test {
  TestApp app;
  // The server's handler reads the reply while serve() replaces it from the test, so both hold
  // this lock. The handler returns a copy made under it.
  std::mutex m;
  RawReply cape = RawReply::text(404, "Not found");
  // Declared after the mutex and the reply that its handler uses: members are destroyed in reverse
  // order, so the server goes before they do.
  RawHttpServer optifine{[this](const RawRequest&) {
    std::lock_guard lock(m);
    return cape;
  }};
  SessionServer session;

  void SetUp() override {
    app.state->endpoints.optifine = {"http", "127.0.0.1", optifine.port(), ""};
    app.state->endpoints.session_server = session.endpoint();
    app.state->credentials = std::make_shared<MemoryCredentialStore>();
  }
  // The account and its secrets are stored under the same uuid, which links the two. The time
  // given is 24 hours ahead (86,400,000 ms), far beyond the length of a test run.
  void sign_in(const std::string& name = "Steve_2") {
    ASSERT_TRUE(
        save_accounts(app.state->data_dir, {Account{kUuid, name, 1, std::nullopt, std::nullopt}}));
    ASSERT_TRUE(testing::store_secrets(
        secret_store(*app.state),
        {{kUuid, Secret{"MSA-REFRESH", kToken, unix_time_ms() + 86'400'000, ""}}}));
  }
  void serve(RawReply reply) {
    std::lock_guard lock(m);
    cape = std::move(reply);
  }
};

// Sizes pass from 22x17 to 2048x1024, both ends included; 21x17, 22x16, 2049x1024 and 64x1025 are
// each one pixel out. A PNG's width and height end at byte 24 (8 signature, 4 length, 4 type, 4 +
// 4 size), so the body cut to 23 bytes lacks the last byte of its height.
TEST_F(OptiFineTest, CapeImagesThatPassAndThoseThatDoNot) {
  sign_in();
  struct Case {
    RawReply reply;
    // False stands for a successful reply of null: a bad picture or a 404 means there is no cape
    // to show, not that the command failed.
    bool shown;
  } cases[] = {
      {RawReply::with_body(png_header(46, 22)), true},
      {RawReply::with_body(png_header(64, 32)), true},
      {RawReply::with_body(png_header(22, 17)), true},
      {RawReply::with_body(png_header(2048, 1024)), true},
      {RawReply::text(203, png_header(64, 32)), true},
      {RawReply::with_body(png_header(2049, 1024)), false},
      {RawReply::with_body(png_header(21, 17)), false},
      {RawReply::with_body(png_header(22, 16)), false},
      {RawReply::with_body(png_header(64, 1025)), false},
      {RawReply::with_body(png_header(64, 32).substr(0, 23)), false},
      {RawReply::with_body("GIF89a" + std::string(40, '\0')), false},
      {RawReply::with_body(""), false},
      {RawReply::with_body("<html><body>No cape</body></html>"), false},
      {RawReply::text(404, png_header(64, 32)), false},
  };
  for (const auto& c : cases) {
    serve(c.reply);
    Reply r = app.invoke("optifine_cape");
    ASSERT_TRUE(r.ok) << r.json;
    EXPECT_EQ(r.json, c.shown ? Value(png_data_url(c.reply.body)).dump() : "null")
        << c.reply.status << " " << c.reply.body.size();
  }
  // The cape is looked up by name alone, so the account's token must stay out of these requests.
  for (const auto& r : optifine.requests()) {
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "/capes/Steve_2.png");
    EXPECT_FALSE(r.header("Authorization"));
  }
}

// Unlike a 404, these statuses are errors that name the status and address. A connection that
// breaks gives the other kind of message, of which the test pins just the beginning.
TEST_F(OptiFineTest, CapeServerFailures) {
  sign_in();
  // The message quotes the full address, so the expected text takes it from the running server and
  // its port.
  const std::string url = optifine.url("/capes/Steve_2.png");
  serve(RawReply::text(503, "<html>down</html>"));
  EXPECT_EQ(error_text(app.invoke("optifine_cape")),
            "Couldn't reach OptiFine's cape server: HTTP status server error (503 Service "
            "Unavailable) for url (" +
                url + ")");
  serve(RawReply::text(400, ""));
  EXPECT_EQ(error_text(app.invoke("optifine_cape")),
            "Couldn't reach OptiFine's cape server: HTTP status client error (400 Bad Request) for "
            "url (" +
                url + ")");
  RawReply dropped;
  dropped.drop = true;
  serve(dropped);
  EXPECT_TRUE(error_text(app.invoke("optifine_cape")).starts_with("Network error: "));
  RawReply cut = RawReply::with_body(png_header(64, 32));
  // A reply that ends early is an error, whereas a short body that arrived complete, like the
  // 23-byte one above, gives null.
  cut.send_only = 10;
  serve(cut);
  EXPECT_TRUE(error_text(app.invoke("optifine_cape")).starts_with("Network error: "));
}

// The server offers a good cape here, so a null can't come from a missing picture.
// "Seventeen_letters" has 17 characters, one more than a Minecraft name may have; the other names
// hold a dash or are empty.
TEST_F(OptiFineTest, NamesOptiFineCannotTakeAskNothing) {
  serve(RawReply::with_body(png_header(64, 32)));
  Reply none = app.invoke("optifine_cape");  // nobody signed in
  ASSERT_TRUE(none.ok) << none.json;
  EXPECT_EQ(none.json, "null");
  EXPECT_EQ(error_text(app.invoke("open_optifine_cape_editor")),
            "NO_ACCOUNT: Sign in with a Microsoft account first.");
  for (const char* name : {"Seventeen_letters", "Ste-ve", ""}) {
    sign_in(name);
    Reply r = app.invoke("optifine_cape");
    ASSERT_TRUE(r.ok) << r.json;
    EXPECT_EQ(r.json, "null") << name;
    // The same name gets a quiet null from the cape command but an error from the editor, which
    // the user opened on purpose.
    EXPECT_EQ(error_text(app.invoke("open_optifine_cape_editor")), kBadName) << name;
  }
  // Checked at the end, so these cover the calls before sign-in as well as those for the three
  // names.
  EXPECT_EQ(optifine.request_count(), 0u);
  EXPECT_TRUE(session.joins().empty());
  EXPECT_TRUE(app.shell->opened().empty());
}

// The command runs twice so that the two server ids can be compared.
TEST_F(OptiFineTest, EditorJoinsThenOpensThePageWithAFreshServerIdEachTime) {
  sign_in();
  for (int i = 0; i < 2; ++i) {
    Reply r = app.invoke("open_optifine_cape_editor");
    ASSERT_TRUE(r.ok) << r.json;
    EXPECT_EQ(r.json, "null");
  }
  auto joins = session.joins();
  auto opened = app.shell->opened();
  ASSERT_EQ(joins.size(), 2u);
  ASSERT_EQ(opened.size(), 2u);
  // The pattern fixes the order of the keys and the uuid without dashes, and captures the server
  // id. The raw strings need the "re" delimiter because the pattern itself contains a bracket
  // followed by a quote.
  const std::regex body(R"re(\{"accessToken":"MC-OPTIFINE-TOKEN","selectedProfile":)re"
                        R"re("5d0c1a2b3e4f4a5b8c6d7e8f9a0b1c2d","serverId":"([0-9a-f]{32})"\})re");
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < 2; ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(joins[i].body, match, body)) << joins[i].body;
    ids.push_back(match[1]);
    EXPECT_EQ(joins[i].method, "POST");
    EXPECT_EQ(joins[i].header("Content-Type"), "application/json");
    EXPECT_FALSE(joins[i].header("Authorization"));
    // The page's address must carry the id that was sent in the join just before, or the page
    // could not be matched to that join.
    EXPECT_EQ(opened[i], "url:" + optifine.url("/capeChange?u=5d0c1a2b3e4f4a5b8c6d7e8f9a0b1c2d") +
                             "&n=Steve_2&s=" + ids[i]);
  }
  EXPECT_NE(ids[0], ids[1]);
  // Without dashes the version digit follows the uuid's first 8 + 4 hex digits, which puts it at
  // index 12.
  EXPECT_EQ(ids[0][12], '4');  // a version 4 uuid
  EXPECT_EQ(optifine.request_count(), 0u);
}

// A redirect counts as a refusal too: 302 is reported by its number like the others, and no page
// opens after any of the four.
TEST_F(OptiFineTest, EditorOpensNothingWhenTheSessionServerSaysNo) {
  sign_in();
  for (int status : {403, 404, 302, 500}) {
    session.answer_join(status);
    EXPECT_EQ(error_text(app.invoke("open_optifine_cape_editor")),
              "Mojang didn't confirm your session (" + std::to_string(status) +
                  "). Try signing in again.");
  }
  EXPECT_TRUE(app.shell->opened().empty());
}

}  // namespace
}  // namespace quarn
