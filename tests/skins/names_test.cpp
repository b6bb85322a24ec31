// Player names through the router, against the loopback game services.

#include "skins/names.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "auth/accounts.hpp"
#include "auth/secret_store.hpp"
#include "auth/times.hpp"
#include "commands/contexts.hpp"
#include "platform/memory_credentials.hpp"
#include "support/raw_http_server.hpp"
#include "support/sign_in_services.hpp"
#include "support/stored_secrets.hpp"
#include "support/test_state.hpp"
#include "support/wait_until.hpp"

namespace quarn {
namespace {

using namespace testing;
using json::Value;

// Invokes name_change_info, check_names and change_name on an app inside the test process and
// compares replies and errors with expected texts. A test scripts the HTTP answers first, invokes
// the command, then reads the requests the server recorded to see what was sent. The fixture
// starts without an account; sign_in adds one together with its game token, so a test can look at
// the refusal before calling it. The services keep counting over a whole test, which is why the
// lookup cases use names of their own.
constexpr const char* kNamesToken = "MC-NAMES-TOKEN";
constexpr const char* kNameRule = "Names are 3 to 16 letters, numbers or underscores.";
constexpr const char* kNotAnswering =
    "Mojang's name check isn't answering right now. Try again in a minute.";

// Scripting a reply and counting requests both build the path here, so the two can't drift apart.
std::string lookup_path(const std::string& name) {
  return "/minecraft/profile/name/" + name + "/available";
}

// The status goes into the JSON unescaped, so pass plain text without quotes or backslashes.
RawReply lookup(const std::string& status) {
  return RawReply::with_body(R"({"status":")" + status + R"("})");
}

RawReply dropped() {
  RawReply r;
  r.drop = true;
  return r;
}

// A lookup whose answer breaks off inside the body.
RawReply cut() {
  // Whole, this body would mean an available name. Only the cut can therefore turn the name into
  // an unknown one.
  RawReply r = RawReply::with_body(R"({"status":"AVAILABLE"})");
  r.send_only = 3;
  return r;
}

struct NamesTest : ::testing::Test {
  SignInServices services;
  TestApp app;

  // The credential store is replaced before a test calls sign_in, because sign_in writes its
  // secrets through the store held in the state.
  void SetUp() override {
    app.state->endpoints = services.endpoints();
    app.state->credentials = std::make_shared<MemoryCredentialStore>();
  }
  // Steve, signed in with a game token that is good for another day.
  void sign_in() {
    // The uuid is stored with dashes while the services answer without them, so the tests also
    // cover matching the two forms. A failed ASSERT here leaves only this helper; the calling test
    // goes on.
    ASSERT_TRUE(
        save_accounts(app.state->data_dir, {Account{"069a79f4-44e9-4726-a5be-fca90e38aaf5", "Steve",
                                                    7, "https://textures/skin", "CLASSIC"}}));
    ASSERT_TRUE(testing::store_secrets(
        secret_store(*app.state),
        {{"069a79f4-44e9-4726-a5be-fca90e38aaf5",
          Secret{"MSA-REFRESH", kNamesToken, unix_time_ms() + 86'400'000, "xuid"}}}));
  }
  // Sums the recorded requests over the given names. A name listed twice would be counted twice,
  // so the lists must hold distinct names.
  std::size_t lookups(const std::vector<std::string>& names) const {
    std::size_t n = 0;
    for (const auto& name : names) n += services.count(lookup_path(name));
    return n;
  }
};

TEST_F(NamesTest, NameChangeInfoReadsTheServicesAnswer) {
  sign_in();
  // nextChangeAt is filled only when a change is refused and the date is readable: 1714566600999
  // plus 30 days (2592000000 ms) gives 1717158600999. The fraction .9999 is cut to 999 ms, not
  // rounded up to the next second. A missing, null or unreadable date becomes null and doesn't
  // fail the command.
  struct Case {
    std::string body, reply;
  } cases[] = {
      {R"({"changedAt":"2024-05-01T12:30:00Z","nameChangeAllowed":true})",
       R"({"allowed":true,"changedAt":1714566600000,"nextChangeAt":null})"},
      {R"({"changedAt":"2024-05-01T12:30:00.9999Z","nameChangeAllowed":false,"extra":1})",
       R"({"allowed":false,"changedAt":1714566600999,"nextChangeAt":1717158600999})"},
      {R"({"nameChangeAllowed":false})",
       R"({"allowed":false,"changedAt":null,"nextChangeAt":null})"},
      {R"({"changedAt":null,"nameChangeAllowed":false})",
       R"({"allowed":false,"changedAt":null,"nextChangeAt":null})"},
      {R"({"changedAt":"last spring","nameChangeAllowed":false})",
       R"({"allowed":false,"changedAt":null,"nextChangeAt":null})"},
  };
  for (const auto& c : cases) {
    services.answer("/minecraft/profile/namechange", 200, c.body);
    Reply r = app.invoke("name_change_info");
    ASSERT_TRUE(r.ok) << c.body << " → " << r.json;
    EXPECT_EQ(r.json, c.reply) << c.body;
  }
  auto sent = services.requests("/minecraft/profile/namechange");
  // Stops the test here when nothing was sent, since sent[0] on an empty list would be undefined
  // behavior.
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].header("Authorization"), std::string("Bearer ") + kNamesToken);
}

TEST_F(NamesTest, NameChangeInfoFailures) {
  EXPECT_EQ(error_text(app.invoke("name_change_info")),
            "NO_ACCOUNT: Sign in with a Microsoft account first.");
  sign_in();
  // A 401 gets its own message, while 299 counts as success and fails only because its body lacks
  // the field. A repeated field is an error too, rather than the last value winning. The texts are
  // compared as prefixes, so the parser's own detail after the last colon stays free.
  struct Case {
    int status;
    std::string body, error_start;
  } cases[] = {
      {401, "{}", "Mojang didn't say whether you can change your name (401 Unauthorized)."},
      {299, "{}", "Network error: error decoding response body: missing field `nameChangeAllowed`"},
      {200, R"({"nameChangeAllowed":true,"nameChangeAllowed":false})",
       "Network error: error decoding response body: duplicate field `nameChangeAllowed`"},
      {200, "not json", "Network error: error decoding response body:"},
  };
  for (const auto& c : cases) {
    services.answer("/minecraft/profile/namechange", c.status, c.body);
    EXPECT_TRUE(error_text(app.invoke("name_change_info")).starts_with(c.error_start))
        << c.status << " " << c.body;
  }
}

TEST_F(NamesTest, CheckNamesCases) {
  sign_in();
  const std::string sixteen(16, 'x'), seventeen(17, 'x');
  // The command asks in groups of four and looks at the tally of available names after a group.
  // With want 0 taken as 1, the aaa names need two groups: the first finds none, the second finds
  // aaa6, so aaa7 and aaa8 are still reported but aaa9 is never asked. That makes 8 lookups. With
  // want 2 the bbb names stop after 4, as bbb1 and bbb4 are both free.
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::uint64_t want;
    // Names without an entry here get the server's unscripted answer, which the command reports as
    // unknown; eee8 and aaa2 rely on that.
    std::vector<std::pair<std::string, RawReply>> replies;
    std::string reply;  // or the error, when it doesn't start with "{"
    // A name answered with 429 is left out of the results but still counts as a lookup. So ccc1 to
    // ccc4 make 4 lookups and 3 entries, and ccc5 is not asked because the limit ends the run.
    std::size_t lookups;
  } cases[] = {
      {"empty list", {}, 7, {}, R"({"results":[],"limited":false})", 0},
      {"ill-formed names are never sent",
       {"ab", seventeen, "a-b", "a b", " abc", "abc", sixteen},
       7,
       {{"abc", lookup("AVAILABLE")}, {sixteen, lookup("DUPLICATE")}},
       R"({"results":[{"name":"ab","status":"invalid"},{"name":")" + seventeen +
           R"(","status":"invalid"},{"name":"a-b","status":"invalid"},)"
           R"({"name":"a b","status":"invalid"},{"name":" abc","status":"invalid"},)"
           R"({"name":"abc","status":"available"},{"name":")" +
           sixteen + R"(","status":"taken"}],"limited":false})",
       2},
      {"want 0 counts as 1",
       {"aaa1", "aaa2", "aaa3", "aaa4", "aaa5", "aaa6", "aaa7", "aaa8", "aaa9"},
       0,
       {{"aaa1", lookup("DUPLICATE")}, {"aaa6", lookup("AVAILABLE")}},
       R"({"results":[{"name":"aaa1","status":"taken"},{"name":"aaa2","status":"unknown"},)"
       R"({"name":"aaa3","status":"unknown"},{"name":"aaa4","status":"unknown"},)"
       R"({"name":"aaa5","status":"unknown"},{"name":"aaa6","status":"available"},)"
       R"({"name":"aaa7","status":"unknown"},{"name":"aaa8","status":"unknown"}],)"
       R"("limited":false})",
       8},
      {"two free in the first group of nine, want 2",
       {"bbb1", "bbb2", "bbb3", "bbb4", "bbb5", "bbb6", "bbb7", "bbb8", "bbb9"},
       2,
       {{"bbb1", lookup("AVAILABLE")},
        {"bbb2", lookup("DUPLICATE")},
        {"bbb3", lookup("NOT_ALLOWED")},
        {"bbb4", lookup("AVAILABLE")}},
       R"({"results":[{"name":"bbb1","status":"available"},{"name":"bbb2","status":"taken"},)"
       R"({"name":"bbb3","status":"not_allowed"},{"name":"bbb4","status":"available"}],)"
       R"("limited":false})",
       4},
      {"a 429 keeps the rest of its group and stops",
       {"ccc1", "ccc2", "ccc3", "ccc4", "ccc5"},
       7,
       {{"ccc1", lookup("DUPLICATE")},
        {"ccc2", RawReply::text(429, "")},
        {"ccc3", lookup("AVAILABLE")},
        {"ccc4", RawReply::text(500, "")}},
       R"({"results":[{"name":"ccc1","status":"taken"},{"name":"ccc3","status":"available"},)"
       R"({"name":"ccc4","status":"unknown"}],"limited":true})",
       4},
      {"a group all rate-limited is an empty answer",
       {"ddd1", "ddd2", "ddd5"},
       1,
       {{"ddd1", RawReply::text(429, "")},
        {"ddd2", RawReply::text(429, "")},
        {"ddd5", RawReply::text(429, "")}},
       R"({"results":[],"limited":true})",
       3},
      {"what each answer means",
       {"eee1", "eee2", "eee3", "eee4", "eee5", "eee6", "eee7", "eee8"},
       7,
       {{"eee1", RawReply::with_body(R"({"status":5})")},
        {"eee2", RawReply::with_body(R"({"other":"AVAILABLE"})")},
        {"eee3", RawReply::with_body(R"(["AVAILABLE"])")},
        {"eee4", lookup("available")},
        {"eee5", RawReply::with_body("<html>")},
        {"eee6", RawReply::text(201, R"({"status":"AVAILABLE"})")},
        {"eee7", RawReply::with_body(R"({"status":"AVAILABLE"} x)")}},
       R"({"results":[{"name":"eee1","status":"not_allowed"},)"
       R"({"name":"eee2","status":"not_allowed"},{"name":"eee3","status":"not_allowed"},)"
       R"({"name":"eee4","status":"not_allowed"},{"name":"eee5","status":"unknown"},)"
       R"({"name":"eee6","status":"unknown"},{"name":"eee7","status":"unknown"},)"
       R"({"name":"eee8","status":"unknown"}],"limited":false})",
       8},
      {"nothing but failures",
       {"fff1", "fff2", "fff3", "fff4"},
       1,
       {{"fff1", dropped()}, {"fff2", dropped()}, {"fff3", dropped()}, {"fff4", dropped()}},
       kNotAnswering,
       4},
      {"failures after another status are entries",
       {"ggg1", "ggg2", "ggg3", "ggg4", "ggg5", "ggg6"},
       1,
       {{"ggg1", lookup("DUPLICATE")},
        {"ggg2", lookup("DUPLICATE")},
        {"ggg3", lookup("DUPLICATE")},
        {"ggg4", lookup("DUPLICATE")},
        {"ggg5", cut()},
        {"ggg6", cut()}},
       R"({"results":[{"name":"ggg1","status":"taken"},{"name":"ggg2","status":"taken"},)"
       R"({"name":"ggg3","status":"taken"},{"name":"ggg4","status":"taken"},)"
       R"({"name":"ggg5","status":"unknown"},{"name":"ggg6","status":"unknown"}],)"
       R"("limited":false})",
       6},
  };
  // The eee case separates two kinds of odd answer: a 200 with valid JSON but no known status
  // means not_allowed, and the match is case-sensitive, so "available" falls there too. Broken
  // JSON, trailing text or a 201 means unknown.
  for (const auto& c : cases) {
    for (const auto& [name, reply] : c.replies) services.script(lookup_path(name), {reply});
    Value names = Value::array();
    for (const auto& n : c.names) names.push_back(n);
    Reply r = app.invoke("check_names", {{"names", names}, {"want", c.want}});
    // The first character tells a result from an error. The fff case expects the error because
    // none of its lookups got an answer; in the ggg case four names were answered first, so the
    // two broken ones become unknown entries.
    if (c.reply.starts_with("{")) {
      EXPECT_TRUE(r.ok) << c.what << ": " << r.json;
      EXPECT_EQ(r.json, c.reply) << c.what;
    } else {
      EXPECT_EQ(error_text(r), c.reply) << c.what;
    }
    EXPECT_EQ(lookups(c.names), c.lookups) << c.what;
  }
  // Of all the cases only the ill-formed one asks for abc, so exactly one request proves that "
  // abc" was not trimmed and sent as well.
  auto sent = services.requests(lookup_path("abc"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "GET");
  EXPECT_EQ(sent[0].header("Authorization"), std::string("Bearer ") + kNamesToken);
}

// Each lookup is held until its group of four is complete (and a while
// longer), so the server sees how many are open at once.
TEST_F(NamesTest, CheckNamesRunsFourLookupsAtATime) {
  sign_in();
  constexpr int kNames = 10;
  // The mutex, the condition variable and the counters are declared before the server, so they are
  // destroyed after it and its handler never outlives what it captures.
  std::mutex m;
  std::condition_variable cv;
  int arrived = 0, open = 0, most = 0;
  RawHttpServer held([&](const RawRequest&) {
    std::unique_lock lock(m);
    // Computed before this request is counted: arrivals 0 to 3 give 4, 4 to 7 give 8, and 8 and 9
    // give min(10, 12) = 10. Without the min the last two would wait for twelve requests that
    // never come.
    const int group_end = std::min(kNames, (arrived / 4 + 1) * 4);
    ++arrived;
    most = std::max(most, ++open);
    cv.notify_all();
    // The wait has a limit, so a client that opens fewer than four at once makes the check on most
    // fail instead of hanging the test.
    cv.wait_for(lock, testing::kPatience, [&] { return arrived >= group_end; });
    // The lock is released during the pause while this request still counts as open. A fifth
    // request could then enter and push most to 5; holding the lock would hide it.
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    lock.lock();
    --open;
    return lookup("DUPLICATE");
  });
  app.state->endpoints.minecraft_services = {"http", "127.0.0.1", held.port(), ""};
  Value names = Value::array();
  for (int i = 0; i < kNames; ++i) names.push_back("held" + std::to_string(i));
  // Every name is taken, so want 1 is never met and the command has to go through all ten names,
  // in groups of 4, 4 and 2.
  Reply r = app.invoke("check_names", {{"names", names}, {"want", 1}});
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(Value::parse(r.json)["results"].size(), 10u);
  EXPECT_EQ(held.request_count(), 10u);
  EXPECT_EQ(most, 4);
}

TEST_F(NamesTest, CheckNamesNeedsAnAccount) {
  EXPECT_EQ(error_text(app.invoke("check_names", {{"names", {"abc"}}, {"want", 1}})),
            "NO_ACCOUNT: Sign in with a Microsoft account first.");
}

TEST_F(NamesTest, ChangeNameRenamesTheProfileAndTheStoredAccount) {
  sign_in();
  const std::string path = "/minecraft/profile/name/Alex_2";
  services.answer(path, 200,
                  R"({"id":"069a79f444e94726a5befca90e38aaf5","name":"Alex_2","skins":[],)"
                  R"("capes":[]})");
  // An ideographic space, plain spaces and a tab surround the name, and change_name trims them
  // all. check_names treats " abc" as invalid instead, so the two commands don't share this step.
  Reply r = app.invoke("change_name", {{"name", " \u3000Alex_2\t "}});
  ASSERT_TRUE(r.ok) << r.json;
  Value view = Value::parse(r.json);
  // The reply shows the id as the service wrote it, without dashes, while the stored account below
  // keeps its dashed form and changes in its name alone.
  EXPECT_EQ(view["uuid"], "069a79f444e94726a5befca90e38aaf5");
  EXPECT_EQ(view["name"], "Alex_2");

  auto sent = services.requests(path);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "PUT");
  EXPECT_EQ(sent[0].header("Authorization"), std::string("Bearer ") + kNamesToken);
  // The new name travels in the path, so the PUT carries no body.
  EXPECT_EQ(sent[0].body, "");
  EXPECT_EQ(load_accounts(app.state->data_dir),
            (std::vector<Account>{Account{"069a79f4-44e9-4726-a5be-fca90e38aaf5", "Alex_2", 7,
                                          "https://textures/skin", "CLASSIC"}}));
}

TEST_F(NamesTest, ChangeNameRefusals) {
  // The name rule comes before the account: none is signed in yet.
  for (const char* name : {"ab", "   ab   ", "seventeen_chars_x", "a-b-c", ""})
    EXPECT_EQ(error_text(app.invoke("change_name", {{"name", name}})), kNameRule) << name;
  EXPECT_EQ(error_text(app.invoke("change_name", {{"name", "Alex"}})),
            "NO_ACCOUNT: Sign in with a Microsoft account first.");
  sign_in();
  // Kept to compare at the end: neither a refusal nor a success that can't be decoded may touch
  // the stored accounts.
  const std::string before = read_text(accounts_file(app.state->data_dir));
  // A known details.status decides before the HTTP code does, so DUPLICATE gives the same text
  // with 400 and 403, and NOT_ALLOWED works even with 500. Without one the code decides. The
  // status must sit inside a details object: a plain string there, or a status at the top level,
  // is ignored. A 204 is not taken as a success.
  struct Case {
    int status;
    std::string body, error;
  } cases[] = {
      {400, R"({"details":{"status":"DUPLICATE"}})", "Someone just took Alex. Pick another one."},
      {403, R"({"details":{"status":"DUPLICATE"}})", "Someone just took Alex. Pick another one."},
      {400, R"({"details":{"status":"NOT_ALLOWED"}})", "Mojang doesn't allow the name Alex."},
      {500, R"({"details":{"status":"NOT_ALLOWED"}})", "Mojang doesn't allow the name Alex."},
      {400, "", "Mojang doesn't allow the name Alex."},
      {400, R"({"details":"DUPLICATE","status":"DUPLICATE"})",
       "Mojang doesn't allow the name Alex."},
      {403, "<html>", "You can't change your name yet. Mojang allows one change every 30 days."},
      {429, "{}", "Too many tries in a row. Wait a minute and try again."},
      {500, R"({"details":{"status":"OTHER"}})", "Mojang didn't change your name (500)."},
      {204, "", "Mojang didn't change your name (204)."},
  };
  for (const auto& c : cases) {
    services.answer("/minecraft/profile/name/Alex", c.status, c.body);
    EXPECT_EQ(error_text(app.invoke("change_name", {{"name", "Alex"}})), c.error)
        << c.status << " " << c.body;
  }
  // A 200 without an id is no usable profile. The command must report that and not rename the
  // account from the name alone.
  services.answer("/minecraft/profile/name/Alex", 200, R"({"name":"Alex"})");
  EXPECT_TRUE(error_text(app.invoke("change_name", {{"name", "Alex"}}))
                  .starts_with("Network error: error decoding response body:"));
  EXPECT_EQ(read_text(accounts_file(app.state->data_dir)), before);
}

}  // namespace
}  // namespace quarn
