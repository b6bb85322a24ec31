// The Modrinth client against a loopback Modrinth: the requests it sends,
// the statuses and bodies it turns into the player's messages, and the
// batches of the projects lookup.

#include "modrinth/client.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/contexts.hpp"
#include "net/endpoints.hpp"
#include "net/http_client.hpp"
#include "support/modrinth_service.hpp"
#include "support/test_state.hpp"
#include "util/uri.hpp"

namespace quarn {
namespace {

using json::Value;
using testing::ModrinthService;
using testing::RawReply;
using testing::TestApp;

// Each test drives the real client functions against a loopback service: SetUp aims the app's
// Modrinth endpoint at it, the test registers projects or queues canned replies, and the client is
// called through services(state()). The assertions then look at both ends, the parsed result or
// error and the requests the service recorded. The recorded requests pile up across calls, so a
// test that compares them after earlier traffic calls clear_requests first.
class ModrinthClient : public ::testing::Test {
 protected:
  // The endpoint is dereferenced unchecked, so mr.base() has to be an address that parse_endpoint
  // accepts. The redirect has to happen before a test makes its first client call.
  void SetUp() override { app.state->endpoints.modrinth_api = *parse_endpoint(mr.base()); }

  AppState& state() { return *app.state; }
  // The targets the client sent, without the "/v2" prefix.
  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    // Dropping three characters turns "/v2/version/x" into "/version/x". The prefix isn't verified
    // here, and substr throws on a target shorter than three characters.
    for (const auto& r : mr.requests()) out.push_back(r.target.substr(3));
    return out;
  }

  // Declared before app, so it is destroyed after it: the service outlives the client that talks
  // to it.
  ModrinthService mr;
  TestApp app;
};

// Padded to three digits, so 7 gives "p007" and ids up to 999 keep one width.
std::string project_id(int n) {
  return fmt::format("p{:03}", n);
}

// The ids one /projects request asked for.
std::vector<std::string> asked_ids(const testing::RawRequest& r) {
  const std::string prefix = "/v2/projects?ids=";
  // This expectation doesn't stop the helper, so a wrong target is reported and parsing still goes
  // on with whatever follows the prefix length.
  EXPECT_TRUE(r.target.starts_with(prefix)) << r.target;
  // The ids travel as a percent-encoded JSON array: "%5B%22p000%22%5D" decodes to ["p000"] before
  // it is parsed.
  auto ids = Value::parse(percent_decode(r.target.substr(prefix.size())));
  return ids.get<std::vector<std::string>>();
}

TEST_F(ModrinthClient, ProjectsGoOutInBatchesOfAHundredOneAfterAnother) {
  for (int i = 0; i < 250; ++i) mr.add_project(project_id(i), "Project " + project_id(i));
  // The counts sit on the batch edges: nothing to ask, a single id, one exactly full batch, one id
  // spilling into a second batch, and two full batches with a half-full third.
  for (std::size_t count : {0u, 1u, 100u, 101u, 250u}) {
    SCOPED_TRACE(count);
    mr.clear_requests();
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < count; ++i) ids.push_back(project_id(static_cast<int>(i)));
    auto projects = fetch_projects(services(state()), ids);
    ASSERT_TRUE(projects) << projects.error().display();

    std::vector<std::string> got, sent;
    for (const auto& p : *projects) got.push_back(p.id);
    EXPECT_EQ(got, ids);
    auto requests = mr.requests();
    // Division rounded up: 101 ids give 200 / 100 = 2 requests, and 0 ids give 99 / 100 = 0, so an
    // empty list must send nothing at all.
    EXPECT_EQ(requests.size(), (count + 99) / 100);
    for (std::size_t b = 0; b < requests.size(); ++b) {
      auto batch = asked_ids(requests[b]);
      // The last batch holds the remainder: with 250 ids, batch 2 has min(100, 250 - 200) = 50.
      EXPECT_EQ(batch.size(), std::min<std::size_t>(100, count - b * 100));
      sent.insert(sent.end(), batch.begin(), batch.end());
    }
    // The batches joined end to end must equal the input, which shows that no id is lost, repeated
    // or moved between requests.
    EXPECT_EQ(sent, ids);
  }
}

TEST_F(ModrinthClient, AProjectBatchWaitsForTheOneBefore) {
  // 101 is the smallest count that needs a second batch.
  for (int i = 0; i < 101; ++i) mr.add_project(project_id(i), "P");
  // An empty array is a valid answer, so the lookup goes on to the second batch instead of failing
  // on the first.
  RawReply slow = RawReply::with_body("[]");
  slow.delay = std::chrono::milliseconds(300);
  mr.answer_next("/projects", slow);
  std::vector<std::string> ids;
  for (int i = 0; i < 101; ++i) ids.push_back(project_id(i));
  ASSERT_TRUE(fetch_projects(services(state()), ids));
  auto at = mr.arrival_times();
  ASSERT_EQ(at.size(), 2u);
  // Batches sent side by side would arrive almost together; a gap of at least the reply's delay
  // means the second was sent only after the first was answered.
  EXPECT_GE(at[1] - at[0], std::chrono::milliseconds(300));
}

TEST_F(ModrinthClient, ProjectsKeepWhatModrinthAnsweredAndAFailedBatchDropsEarlierOnes) {
  mr.add_project("known", "Known");
  // The unknown id is left out of the answer without an error, so the result can be shorter than
  // the list asked for and can't be matched to it by position.
  auto some = fetch_projects(services(state()), {"unknown", "known", "known"});
  ASSERT_TRUE(some);
  ASSERT_EQ(some->size(), 2u);  // the service answers a repeated id twice
  EXPECT_EQ((*some)[0].id, "known");
  EXPECT_EQ((*some)[0].slug, "known");
  EXPECT_EQ((*some)[0].title, "Known");

  // 150 ids split into batches of 100 and 50, one for each of the two replies queued below.
  std::vector<std::string> ids(150, "known");
  mr.answer_next("/projects", RawReply::with_body(
                                  R"([{"id":"a","slug":"a","title":"A","project_type":"mod"}])"));
  mr.answer_next("/projects", RawReply::text(500, "down"));
  // Clears the request left by the first lookup; the queued replies have to survive this call.
  mr.clear_requests();
  auto failed = fetch_projects(services(state()), ids);
  // The first batch was answered well, yet the caller gets only the error and no partial list.
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().display(), "Modrinth returned an error (500 Internal Server Error).");
  // Two requests show that the failure came from the second batch and that the 500 was not
  // retried.
  EXPECT_EQ(mr.requests().size(), 2u);
}

// One row of the status table. The name becomes part of the test's name, so it must be unique and
// made of characters GoogleTest accepts there.
struct StatusCase {
  const char* name;
  RawReply reply;
  ErrorKind kind;
  const char* display;  // whole display text, or empty to check the kind alone
};

// The default body is a valid empty version list, so in rows that use it the status alone decides
// the outcome.
RawReply with_status(int status, std::string body = "[]") {
  return RawReply::text(status, std::move(body));
}

class ModrinthStatus : public ModrinthClient, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ModrinthStatus, BecomesThePlayersMessage) {
  // Set for all requests, so the outcome doesn't depend on the path the client asks for.
  mr.answer_all(GetParam().reply);
  auto v = list_project_versions(services(state()), "p", std::nullopt, std::nullopt);
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().kind(), GetParam().kind) << v.error().display();
  // Tests the first character, so an empty string skips the text comparison.
  if (*GetParam().display) {
    EXPECT_EQ(v.error().display(), GetParam().display);
  }
  // ErrorKind::Http covers both an unreadable body and a lost connection. A dropped connection has
  // no body to decode, so the prefix is not expected there.
  if (GetParam().kind == ErrorKind::Http && !GetParam().reply.drop) {
    EXPECT_TRUE(v.error().detail().starts_with("error decoding response body: "))
        << v.error().detail();
  }
}

RawReply dropped() {
  RawReply r;
  r.drop = true;
  return r;
}

// The rows fall into two groups. A status outside 2xx becomes a Msg whose text depends on the
// status, even when the body is valid JSON; a 302 that names no target is reported like other
// unexpected statuses. A 2xx status with a body that can't be read as a version list becomes an
// Http error: empty, followed by more text, of the wrong shape, lacking a required member or
// repeating a key.
INSTANTIATE_TEST_SUITE_P(
    ModrinthClient, ModrinthStatus,
    ::testing::Values(
        StatusCase{"RateLimited", with_status(429), ErrorKind::Msg,
                   "Modrinth is rate-limiting requests. Wait a few seconds and try again."},
        StatusCase{"NotFound", with_status(404), ErrorKind::Msg, "Not found on Modrinth."},
        StatusCase{"ServerError", with_status(500), ErrorKind::Msg,
                   "Modrinth returned an error (500 Internal Server Error)."},
        StatusCase{"Unavailable", with_status(503), ErrorKind::Msg,
                   "Modrinth returned an error (503 Service Unavailable)."},
        StatusCase{"UnknownCode", with_status(599), ErrorKind::Msg,
                   "Modrinth returned an error (599 <unknown status code>)."},
        StatusCase{"RedirectWithoutPlace", with_status(302, ""), ErrorKind::Msg,
                   "Modrinth returned an error (302 Found)."},
        StatusCase{"NoContent", with_status(204, ""), ErrorKind::Http, ""},
        StatusCase{"TrailingText", with_status(200, "[] x"), ErrorKind::Http, ""},
        StatusCase{"TwoValues", with_status(200, "[][]"), ErrorKind::Http, ""},
        StatusCase{"WrongShape", with_status(200, "{}"), ErrorKind::Http, ""},
        StatusCase{"VersionWithoutFiles",
                   with_status(200, R"([{"id":"v","project_id":"p","name":"n",)"
                                    R"("version_number":"1"}])"),
                   ErrorKind::Http, ""},
        StatusCase{"RepeatedKey",
                   with_status(200, R"([{"id":"v","id":"w","project_id":"p","name":"n",)"
                                    R"("version_number":"1","files":[]}])"),
                   ErrorKind::Http, ""},
        StatusCase{"ConnectionDropped", dropped(), ErrorKind::Http, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModrinthClient, AnySuccessStatusWithWhiteSpaceAroundTheBodyIsRead) {
  // White space around the value is accepted, unlike the "[] x" row above, where other text
  // follows it.
  mr.answer_next("/project/p/version", with_status(200, " \t\r\n[] \t\r\n"));
  auto v = list_project_versions(services(state()), "p", std::nullopt, std::nullopt);
  ASSERT_TRUE(v) << v.error().display();
  EXPECT_TRUE(v->empty());

  mr.answer_next("/search", with_status(203, R"({"hits":[1,2]} )"));
  // modrinth_get returns the JSON without fitting it to a record, so plain numbers in "hits" pass.
  // The 203 shows that success is not limited to 200.
  auto any = modrinth_get(services(state()), "/search", {});
  ASSERT_TRUE(any) << any.error().display();
  EXPECT_EQ(any->dump(), R"({"hits":[1,2]})");
}

TEST_F(ModrinthClient, VersionQueriesCarryOnlyTheFiltersGiven) {
  mr.add_project("p", "P");
  // Builds the extra members that give a stored version its loaders and game versions, which the
  // service filters on.
  auto filters = [](Value loaders, Value games) {
    return Value{{"loaders", std::move(loaders)}, {"game_versions", std::move(games)}};
  };
  // Added oldest first; the expected lists below run the other way, since the service lists the
  // latest addition first.
  mr.add_version("p", "old", "old.jar", "old",
                 filters(Value::array({"forge"}), Value::array({"1.19"})));
  mr.add_version("p", "mid", "mid.jar", "mid",
                 filters(Value::array({"quilt"}), Value::array({"1.20.1"})));
  mr.add_version("p", "new", "new.jar", "new",
                 filters(Value::array({"fabric", "quilt"}), Value::array({"1.20.1", "1.20.2"})));
  using Loaders = std::optional<std::vector<std::string>>;
  struct Case {
    Loaders loaders;
    std::optional<std::string> game;
    std::string target;
    std::vector<std::string> versions;
  };
  // An absent filter and an empty one differ on the wire: nullopt leaves the parameter out, while
  // an empty vector sends loaders=[] and still gets every version back. Loaders match when one of
  // them fits, so quilt and fabric together also find "mid", which has only quilt. They are sent
  // in the order given.
  const std::vector<Case> cases{
      {std::nullopt, std::nullopt, "/project/p/version", {"new", "mid", "old"}},
      {std::vector<std::string>{},
       std::nullopt,
       "/project/p/version?loaders=%5B%5D",
       {"new", "mid", "old"}},
      {Loaders{{"quilt", "fabric"}},
       std::nullopt,
       "/project/p/version?loaders=%5B%22quilt%22%2C%22fabric%22%5D",
       {"new", "mid"}},
      {std::nullopt, "1.20.2", "/project/p/version?game_versions=%5B%221.20.2%22%5D", {"new"}},
      {Loaders{{"forge"}},
       "1.19",
       "/project/p/version?loaders=%5B%22forge%22%5D&game_versions=%5B%221.19%22%5D",
       {"old"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    mr.clear_requests();
    auto v = list_project_versions(services(state()), "p", c.loaders, c.game);
    ASSERT_TRUE(v) << v.error().display();
    std::vector<std::string> ids;
    for (const auto& version : *v) ids.push_back(version.id);
    EXPECT_EQ(ids, c.versions);
    EXPECT_EQ(targets(), std::vector<std::string>{c.target});
  }
}

TEST_F(ModrinthClient, IdsStayOneSegmentOfTheirPath) {
  mr.add_project("a/b", "Slashed");
  mr.add_version("a/b", "x?y", "x.jar", "bytes");
  struct Case {
    std::string id;
    std::string target;
  };
  // An id of only dots has its dots encoded, because "." and ".." are path steps that could be
  // resolved away. In "../projects" encoding the slash is enough, since the dots are then no
  // longer a whole segment. A bare "#" would start a fragment and cut the id short.
  for (const auto& c : std::vector<Case>{{"..", "/version/%2E%2E"},
                                         {".", "/version/%2E"},
                                         {"../projects", "/version/..%2Fprojects"},
                                         {"a#b", "/version/a%23b"}}) {
    SCOPED_TRACE(c.id);
    mr.clear_requests();
    auto v = get_version(services(state()), c.id);
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error().display(), "Not found on Modrinth.");
    EXPECT_EQ(targets(), std::vector<std::string>{c.target});
  }

  mr.clear_requests();
  auto listed = list_project_versions(services(state()), "a/b", std::nullopt, std::nullopt);
  ASSERT_TRUE(listed) << listed.error().display();
  ASSERT_EQ(listed->size(), 1u);
  auto one = get_version(services(state()), "x?y");
  ASSERT_TRUE(one) << one.error().display();
  // The service found the version under its raw id, so the encoding survives the round trip.
  EXPECT_EQ(one->project_id, "a/b");
  // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(targets(), (std::vector<std::string>{"/project/a%2Fb/version", "/version/x%3Fy"}));
}

TEST_F(ModrinthClient, VersionReadsAsServed) {
  mr.add_project("p", "P");
  Value dependency = {
      {"project_id", "q"}, {"version_id", nullptr}, {"dependency_type", "required"}};
  Value extra = Value::object();
  extra["dependencies"] = Value::array({dependency});
  // The returned JSON is what the service will serve, so generated values such as the hashes can
  // be compared without being written out here.
  Value served = mr.add_version("p", "v1", "mod one.jar", "jar bytes", extra);
  auto v = get_version(services(state()), "v1");
  ASSERT_TRUE(v) << v.error().display();
  EXPECT_EQ(v->name, served["name"]);
  ASSERT_EQ(v->files.size(), 1u);
  EXPECT_TRUE(v->files[0].primary);
  // "jar bytes" is nine bytes long.
  EXPECT_EQ(v->files[0].size, 9u);
  EXPECT_EQ(v->files[0].hashes.at("sha1"), served["files"][0]["hashes"]["sha1"]);
  ASSERT_EQ(v->dependencies.size(), 1u);
  EXPECT_EQ(v->dependencies[0].project_id, "q");
  // A JSON null reads as an empty optional.
  EXPECT_FALSE(v->dependencies[0].version_id);

  // The file name contains a space, so this also checks that the served URL can be fetched exactly
  // as the record gives it.
  auto file = app.state->client->get(v->files[0].url);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->status, 200);
  EXPECT_EQ(file->body, "jar bytes");
}

TEST_F(ModrinthClient, GetFormEncodesItsQueryAndAddsNoHeaderOfItsOwn) {
  mr.answer_next("/search", with_status(200, R"({"hits":[]})"));
  // Query values use form encoding: the space becomes "+", while "&" and "=" are escaped so they
  // can't split the parameter. "é" goes out as its two UTF-8 bytes, %C3%A9, and the parameters
  // keep their given order.
  auto v = modrinth_get(services(state()), "/search",
                        {{"query", "a b&c=d"}, {"facets", compact_text_array({"x:é"})}});
  ASSERT_TRUE(v) << v.error().display();
  EXPECT_EQ(targets(),
            std::vector<std::string>{"/search?query=a+b%26c%3Dd&facets=%5B%22x%3A%C3%A9%22%5D"});
  auto requests = mr.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_FALSE(requests[0].header("Authorization"));
  EXPECT_EQ(requests[0].method, "GET");
}

TEST(ModrinthQuery, TextArraysAreCompactAndEscaped) {
  EXPECT_EQ(compact_text_array({}), "[]");
  EXPECT_EQ(compact_text_array({"quilt", "fabric"}), R"(["quilt","fabric"])");
  // Quotes, backslashes and newlines must be escaped, or the text would no longer be one valid
  // JSON array.
  EXPECT_EQ(compact_text_array({"a\"b", "c\\d", "e\nf"}), R"(["a\"b","c\\d","e\nf"])");
}

}  // namespace
}  // namespace quarn
