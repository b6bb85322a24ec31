// The browsing commands as the web UI calls them, against a loopback
// Modrinth: the query each one sends, the replies, the refusals made before
// any request, and the category list's cache.

#include "modrinth/browse.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "net/endpoints.hpp"
#include "net/http_client.hpp"
#include "support/modrinth_service.hpp"
#include "support/temp_dir.hpp"
#include "support/test_state.hpp"
#include "util/uri.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::json_reply;
using testing::ModrinthService;
using testing::RawReply;
using testing::read_text;
using testing::TestApp;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Undoes form encoding. The pluses must be replaced first: "a%2Bb+c" becomes "a%2Bb c" and then
// "a+b c", while decoding first would turn the escaped plus into a space as well.
std::string form_decode(std::string text) {
  for (char& c : text)
    if (c == '+') c = ' ';
  return percent_decode(text);
}

// The path of a target without "/v2", and its query pairs decoded.
std::pair<std::string, Pairs> split_target(const std::string& target) {
  const auto q = target.find('?');
  // For "/v2/search?query=x" the question mark is at 10, so 7 characters from position 3 give
  // "/search". Without a query the rest of the target is taken.
  std::string path = target.substr(3, q == std::string::npos ? std::string::npos : q - 3);
  Pairs pairs;
  if (q == std::string::npos) return {path, pairs};
  std::string_view rest = std::string_view(target).substr(q + 1);
  // Pairs are kept in the order sent, repeats included, so a comparison with the expected list
  // also checks the order of the parameters.
  while (true) {
    const auto amp = rest.find('&');
    // With no further '&', `amp` is npos and substr takes all that is left, which is the last
    // pair.
    const std::string_view pair = rest.substr(0, amp);
    const auto eq = pair.find('=');
    // Split before decoding, so an escaped '&' or '=' inside a value can't be mistaken for a
    // separator. A pair without '=' becomes a name with an empty value.
    pairs.emplace_back(
        form_decode(std::string(pair.substr(0, eq))),
        eq == std::string_view::npos ? "" : form_decode(std::string(pair.substr(eq + 1))));
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return {path, pairs};
}

// Calls the commands in process against a loopback Modrinth that records each request. The usual
// pattern is to queue an answer, invoke the command, and then check both the reply and the target
// that only_request() hands back.
class Browse : public ::testing::Test {
 protected:
  void SetUp() override {
    HttpConfig fast;
    fast.get_retry_step = std::chrono::milliseconds(1);
    app.state->client = *HttpClient::create(fast);
    app.state->endpoints.modrinth_api = *parse_endpoint(mr.base());
  }

  // The one request the last call sent.
  testing::RawRequest only_request() {
    auto requests = mr.requests();
    EXPECT_EQ(requests.size(), 1u);
    mr.clear_requests();
    return requests.empty() ? testing::RawRequest{} : requests.back();
  }

  // Failures are JSON too, a plain string, so this reads the reply of a refused call as well as
  // that of a successful one.
  Value value_of(const Reply& reply) { return Value::parse(reply.json); }

  ModrinthService mr;
  // Declared after the service, so it is destroyed first, while the service is still there.
  TestApp app;
};

// The four fields a search can't do without. The loader, game version, categories and sort are
// optional and are added by the cases that need them.
Value base_params() {
  return {{"query", ""}, {"projectType", "mod"}, {"offset", 0}, {"limit", 24}};
}

// Facets are a list of groups in a fixed order: project type, loader, game version, then one group
// per category. Modrinth wants a match from every group, and any entry within a group will do, so
// Quilt mods may also be Fabric ones while two categories must both apply.
TEST_F(Browse, SearchSendsTheFacetsIndexAndPageItWasAskedFor) {
  // `changes` is laid over the base parameters and `sent` is the complete query, in order, so an
  // extra parameter fails a case as surely as a missing one.
  struct Case {
    const char* name;
    Value changes;
    Pairs sent;
  };
  // The limit is cut to 50 but 0 stays 0. A missing or null sort becomes "relevance", while an
  // empty one is sent as it is. No loader group is sent for vanilla, for an empty loader or for a
  // resource pack, and Quilt only brings Fabric along for mods, not for modpacks. An empty game
  // version is left out, but an empty category still makes a group.
  const std::vector<Case> cases = {
      {"a first page",
       {{"offset", 48}},
       {{"query", ""},
        {"facets", R"([["project_type:mod"]])"},
        {"index", "relevance"},
        {"offset", "48"},
        {"limit", "24"}}},
      {"a page larger than fifty",
       {{"limit", 100}, {"sort", "downloads"}, {"query", "sodium extra"}},
       {{"query", "sodium extra"},
        {"facets", R"([["project_type:mod"]])"},
        {"index", "downloads"},
        {"offset", "0"},
        {"limit", "50"}}},
      {"an empty page and an empty sort",
       {{"limit", 0}, {"sort", ""}},
       {{"query", ""},
        {"facets", R"([["project_type:mod"]])"},
        {"index", ""},
        {"offset", "0"},
        {"limit", "0"}}},
      {"nulls are absent",
       {{"loader", nullptr}, {"gameVersion", nullptr}, {"sort", nullptr}},
       {{"query", ""},
        {"facets", R"([["project_type:mod"]])"},
        {"index", "relevance"},
        {"offset", "0"},
        {"limit", "24"}}},
      {"a Quilt mod for a game version in one category",
       {{"loader", "quilt"}, {"gameVersion", "1.20.1"}, {"categories", {"adventure"}}},
       {{"query", ""},
        {"facets", R"([["project_type:mod"],["categories:quilt","categories:fabric"],)"
                   R"(["versions:1.20.1"],["categories:adventure"]])"},
        {"index", "relevance"},
        {"offset", "0"},
        {"limit", "24"}}},
      {"a Quilt modpack",
       {{"projectType", "modpack"}, {"loader", "quilt"}},
       {{"query", ""},
        {"facets", R"([["project_type:modpack"],["categories:quilt"]])"},
        {"index", "relevance"},
        {"offset", "0"},
        {"limit", "24"}}},
      {"vanilla, with an empty game version",
       {{"loader", "vanilla"}, {"gameVersion", ""}},
       {{"query", ""},
        {"facets", R"([["project_type:mod"]])"},
        {"index", "relevance"},
        {"offset", "0"},
        {"limit", "24"}}},
      {"an empty loader",
       {{"loader", ""}},
       {{"query", ""},
        {"facets", R"([["project_type:mod"]])"},
        {"index", "relevance"},
        {"offset", "0"},
        {"limit", "24"}}},
      {"a resource pack on a Fabric instance",
       {{"projectType", "resourcepack"}, {"loader", "fabric"}, {"gameVersion", "1.20.1"}},
       {{"query", ""},
        {"facets", R"([["project_type:resourcepack"],["versions:1.20.1"]])"},
        {"index", "relevance"},
        {"offset", "0"},
        {"limit", "24"}}},
      {"two categories and an empty one, each its own group",
       {{"loader", "forge"}, {"categories", {"adventure", "magic", ""}}},
       {{"query", ""},
        {"facets", R"([["project_type:mod"],["categories:forge"],["categories:adventure"],)"
                   R"(["categories:magic"],["categories:"]])"},
        {"index", "relevance"},
        {"offset", "0"},
        {"limit", "24"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value params = base_params();
    // Replaces the keys that are there and adds the new ones; a null stays in as an explicit null,
    // which is what the case of the nulls relies on.
    params.update(c.changes);
    const Value answer = {{"hits", Value::array()}, {"total_hits", 0}, {"offset", 0}};
    mr.answer_next("/search", json_reply(answer));
    auto reply = app.invoke("modrinth_search", {{"params", params}});
    ASSERT_TRUE(reply.ok) << reply.json;
    EXPECT_EQ(value_of(reply), answer);
    // Also clears the recorded request, so the next case starts its count from none.
    auto [path, sent] = split_target(only_request().target);
    EXPECT_EQ(path, "/search");
    EXPECT_EQ(sent, c.sent);
  }
}

// Compares the raw target, since the decoded pairs of the test above would look the same under
// another encoding. Spaces become '+', and '&', '=', ':', quotes and brackets are escaped, while
// the dots of the game version stay.
TEST_F(Browse, SearchWordsAndFacetsAreFormEncoded) {
  Value params = base_params();
  params.update({{"query", "a&b=c d"}, {"gameVersion", "1.20.1"}});
  mr.answer_next("/search", json_reply({{"hits", Value::array()}, {"total_hits", 0}}));
  ASSERT_TRUE(app.invoke("modrinth_search", {{"params", params}}).ok);
  EXPECT_EQ(only_request().target,
            "/v2/search?query=a%26b%3Dc+d"
            "&facets=%5B%5B%22project_type%3Amod%22%5D%2C%5B%22versions%3A1.20.1%22%5D%5D"
            "&index=relevance&offset=0&limit=24");
}

// A good answer is handed on unchanged, with its extra fields such as "limit"; status 429 gets a
// sentence of its own and the service's error text is dropped.
TEST_F(Browse, SearchAnswersAsModrinthDid) {
  const Value answer = {
      {"hits", {{{"project_id", "AANobbMI"}, {"title", "Sodium"}, {"downloads", 1234567}}}},
      {"total_hits", 1},
      {"limit", 24}};
  mr.answer_next("/search", json_reply(answer));
  auto reply = app.invoke("modrinth_search", {{"params", base_params()}});
  ASSERT_TRUE(reply.ok) << reply.json;
  EXPECT_EQ(value_of(reply), answer);

  mr.answer_next("/search", json_reply({{"error", "ratelimited"}}, 429));
  reply = app.invoke("modrinth_search", {{"params", base_params()}});
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(value_of(reply),
            "Modrinth is rate-limiting requests. Wait a few seconds and try again.");
}

// An answer is bounded by its count of values as well as by its bytes: a
// few MiB of numbers would take gigabytes as values, and is no answer.
TEST_F(Browse, AnAnswerOfTooManyValuesIsUnreadable) {
  std::string flood = R"({"hits":[0)";
  // One zero is already there, so the list ends with one number more than the budget allows. At
  // two bytes each they make a small body for so many values, so the count is what stops it and
  // not the size.
  for (std::size_t i = 0; i < json::kDocumentValueBudget; ++i) flood += ",0";
  flood += "]}";
  mr.answer_next("/search", testing::RawReply::text(200, flood));
  auto reply = app.invoke("modrinth_search", {{"params", base_params()}});
  EXPECT_FALSE(reply.ok);
  const std::string text = value_of(reply).get<std::string>();
  // Only the start is compared, because the message goes on with the position where reading
  // stopped.
  EXPECT_TRUE(text.starts_with("Network error: error decoding response body: too many values at "))
      << text;
}

// The arguments are checked in full before the client is used, so each case must fail with the
// command's own message and the right reason.
TEST_F(Browse, BadSearchParamsAreRefusedBeforeAnyRequest) {
  struct Case {
    const char* name;
    Value args;
    const char* reason;
  };
  // Gives the base parameters with one key replaced, or removed when the value is the discarded
  // one.
  auto with = [](const char* key, Value v) {
    Value p = base_params();
    if (v.is_discarded())
      p.erase(key);
    else
      p[key] = std::move(v);
    return Value{{"params", p}};
  };
  // Stands for "leave this key out". Null can't serve for that, because a null field and a missing
  // field are different inputs.
  const Value gone(Value::value_t::discarded);
  // The reasons tell a wrong type from a wrong range: 1.5 and a number in place of a text are an
  // "invalid type", while -1 and 4294967296, one past the largest unsigned 32-bit number, are an
  // "invalid value".
  const std::vector<Case> cases = {
      {"no params", Value::object(), "missing"},
      {"params null", {{"params", nullptr}}, "invalid type"},
      {"no query", with("query", gone), "missing field `query`"},
      {"no projectType", with("projectType", gone), "missing field `projectType`"},
      {"no offset", with("offset", gone), "missing field `offset`"},
      {"no limit", with("limit", gone), "missing field `limit`"},
      {"a negative limit", with("limit", -1), "invalid value"},
      {"a limit past 32 bits", with("limit", 4294967296ull), "invalid value"},
      {"a fractional offset", with("offset", 1.5), "invalid type"},
      {"categories not texts", with("categories", {1}), "invalid type"},
      {"a loader that is no text", with("loader", 3), "invalid type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto reply = app.invoke("modrinth_search", c.args);
    EXPECT_FALSE(reply.ok);
    const std::string text = value_of(reply).get<std::string>();
    EXPECT_TRUE(text.starts_with("invalid args `params` for command `modrinth_search`")) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
  }
  // Checked once after the loop, so it covers all the cases together.
  EXPECT_TRUE(mr.requests().empty());
}

// The id is escaped so that it can't change which path is asked for. A bare ".." could be resolved
// to the parent path, "/" would start another segment, and "?" or "#" would end the path early.
TEST_F(Browse, AProjectIdIsOnePathSegment) {
  struct Case {
    const char* id;
    const char* target;
  };
  const std::vector<Case> cases = {
      {"AANobbMI", "/v2/project/AANobbMI"},
      {"..", "/v2/project/%2E%2E"},
      {"a/b", "/v2/project/a%2Fb"},
      {"x?y#z", "/v2/project/x%3Fy%23z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const Value project = {{"id", c.id}, {"slug", "s"}, {"title", "T"}, {"followers", 7}};
    // Queued for any path under /project/, so that even the odd ids get a successful reply and the
    // target can be checked.
    mr.answer_next("/project/", json_reply(project));
    auto reply = app.invoke("modrinth_project", {{"id", c.id}});
    ASSERT_TRUE(reply.ok) << reply.json;
    EXPECT_EQ(value_of(reply), project);
    EXPECT_EQ(only_request().target, c.target);
  }
}

// No project was added and no answer queued, so the service's own reply for an unknown id is what
// gets translated.
TEST_F(Browse, AnUnknownProjectIsNotFound) {
  auto reply = app.invoke("modrinth_project", {{"id", "nope"}});
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(value_of(reply), "Not found on Modrinth.");
  // Leaving out the id is a failure of its own kind, with no project looked up by name.
  EXPECT_FALSE(app.invoke("modrinth_project", Value::object()).ok);
}

// Checks the filters as they are sent, as JSON lists in the query, and not which versions come
// back.
TEST_F(Browse, VersionsAreNarrowedToTheInstance) {
  mr.add_project("glow", "Glow");
  mr.add_version("glow", "glow-fabric", "glow-fabric.jar", "f",
                 {{"loaders", {"fabric"}}, {"game_versions", {"1.20.1"}}});
  mr.add_version("glow", "glow-forge", "glow-forge.jar", "g",
                 {{"loaders", {"forge"}}, {"game_versions", {"1.20.1"}}});
  struct Case {
    const char* name;
    Value args;
    std::string target;
  };
  // A null or missing filter sends no parameter. The empty ones differ from the search: vanilla
  // sends an empty loader list here, and an empty game version is sent as a list holding one empty
  // text, where the search leaves both out.
  const std::vector<Case> cases = {
      {"no filters", {{"id", "glow"}}, "/v2/project/glow/version"},
      {"nulls are absent",
       {{"id", "glow"}, {"loader", nullptr}, {"gameVersion", nullptr}},
       "/v2/project/glow/version"},
      {"Quilt takes Fabric's too",
       {{"id", "glow"}, {"loader", "quilt"}},
       "/v2/project/glow/version?loaders=%5B%22quilt%22%2C%22fabric%22%5D"},
      {"vanilla sends an empty loader list",
       {{"id", "glow"}, {"loader", "vanilla"}},
       "/v2/project/glow/version?loaders=%5B%5D"},
      {"an empty game version is sent",
       {{"id", "glow"}, {"gameVersion", ""}},
       "/v2/project/glow/version?game_versions=%5B%22%22%5D"},
      {"both",
       {{"id", "glow"}, {"loader", "forge"}, {"gameVersion", "1.20.1"}},
       "/v2/project/glow/version?loaders=%5B%22forge%22%5D&game_versions=%5B%221.20.1%22%5D"},
      {"an id with a slash", {{"id", "glow/x"}}, "/v2/project/glow%2Fx/version"},
  };
  // The reply is ignored on purpose: the last id belongs to no project, and its request still has
  // to be formed correctly.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)app.invoke("modrinth_versions", c.args);
    EXPECT_EQ(only_request().target, c.target);
  }
}

// Versions are read into a record and written out again, unlike projects and search answers, which
// pass through whole. Fields the record lacks, here the changelog and the featured flag, are gone
// from the reply.
TEST_F(Browse, VersionsAreWrittenAsTheirRecord) {
  mr.add_project("glow", "Glow");
  mr.add_version("glow", "glow-1", "glow-1.jar", "one",
                 {{"loaders", {"fabric"}}, {"changelog", "not kept"}, {"featured", true}});
  // The only version is for Fabric; it is found because a request for Quilt names both loaders.
  auto reply = app.invoke("modrinth_versions", {{"id", "glow"}, {"loader", "quilt"}});
  ASSERT_TRUE(reply.ok) << reply.json;
  const Value versions = value_of(reply);
  ASSERT_EQ(versions.size(), 1u);
  const Value& v = versions[0];
  EXPECT_EQ(v["id"], "glow-1");
  EXPECT_FALSE(v.contains("changelog"));
  EXPECT_FALSE(v.contains("featured"));
  EXPECT_EQ(v["downloads"], 0);
  EXPECT_EQ(v["files"][0]["filename"], "glow-1.jar");

  EXPECT_EQ(value_of(app.invoke("modrinth_versions", {{"id", "nope"}})), "Not found on Modrinth.");
}

// Adds the path of the cached list and a sample list to the Browse fixture. Each test has its own
// data folder and so starts without a cache.
class Categories : public Browse {
 protected:
  fs::path cache() { return app.state->data_dir / "cache" / "modrinth-categories.json"; }
  // The "header" field is there so that comparing with this list shows whether entries are kept
  // whole.
  const Value list = {
      {{"icon", "<svg/>"},
       {"name", "adventure"},
       {"project_type", "mod"},
       {"header", "categories"}},
      {{"icon", "<svg/>"}, {"name", "magic"}, {"project_type", "mod"}, {"header", "categories"}}};
};

TEST_F(Categories, AFetchedListIsCachedAndStandsInOffline) {
  mr.answer_next("/tag/category", json_reply(list));
  auto online = app.invoke("modrinth_categories");
  ASSERT_TRUE(online.ok) << online.json;
  EXPECT_EQ(value_of(online), list);
  EXPECT_EQ(only_request().target, "/v2/tag/category");
  // The cache is compared by its parsed content, so how the file is laid out doesn't matter.
  EXPECT_EQ(Value::parse(read_text(cache())), list);

  // From here on the service only fails, so an equal list can only have come from the cache, and
  // the caller sees an ordinary success.
  mr.answer_all(RawReply::text(503, "down"));
  auto offline = app.invoke("modrinth_categories");
  ASSERT_TRUE(offline.ok) << offline.json;
  EXPECT_EQ(value_of(offline), list);
}

// With nothing to fall back on, the failed fetch is reported with its address and status, and no
// cache file is made that a later call could take for a list.
TEST_F(Categories, OfflineWithoutACacheIsTheFetchError) {
  mr.answer_all(RawReply::text(503, "down"));
  auto reply = app.invoke("modrinth_categories");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(value_of(reply), mr.base() + "/tag/category returned 503 Service Unavailable");
  EXPECT_FALSE(fs::exists(cache()));
}

// A reply that arrives but has the wrong shape is reported as an error, even with a good cache at
// hand; only a failed fetch falls back on it. The bad document must not replace the cached one
// either.
TEST_F(Categories, ADocumentThatIsNoListLeavesTheCacheAsItWas) {
  mr.answer_next("/tag/category", json_reply(list));
  // Fills the cache first, so there is something the bad answers could overwrite.
  ASSERT_TRUE(app.invoke("modrinth_categories").ok);
  const std::string before = read_text(cache());

  struct Case {
    const char* name;
    Value answer;
    const char* error;
  };
  // The list itself and its entries are both checked: an object or null fails as a whole, and a
  // list of texts fails at its first entry.
  const std::vector<Case> cases = {
      {"an error object",
       {{"error", "internal"}, {"description", "oops"}},
       "Unexpected data: invalid type: map, expected a sequence"},
      {"a list of texts",
       {"adventure"},
       R"(Unexpected data: invalid type: string "adventure", expected a map)"},
      {"null", nullptr, "Unexpected data: invalid type: null, expected a sequence"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mr.answer_next("/tag/category", json_reply(c.answer));
    auto reply = app.invoke("modrinth_categories");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(value_of(reply), c.error);
    // Compares the file's text byte for byte, after every case, so even a rewrite with the same
    // meaning but another layout would show.
    EXPECT_EQ(read_text(cache()), before);
  }
}

}  // namespace
}  // namespace quarn
