// Files identified on Modrinth by their SHA-1, against a loopback Modrinth.

#include "modrinth/version_files.hpp"

#include <gtest/gtest.h>

#include <string>

#include "commands/contexts.hpp"
#include "net/endpoints.hpp"
#include "support/modrinth_service.hpp"
#include "support/test_state.hpp"
#include "util/hash.hpp"

namespace quarn {
namespace {

using testing::ModrinthService;
using testing::RawReply;
using testing::TestApp;

class VersionFiles : public ::testing::Test {
 protected:
  // Points the app's Modrinth endpoint at the loopback service before a test body runs, so lookups
  // land in mr, where the test can plant answers and read the requests back.
  void SetUp() override { app.state->endpoints.modrinth_api = *parse_endpoint(mr.base()); }

  // Declared before app and so destroyed after it: the service is still there while the app goes
  // away.
  ModrinthService mr;
  TestApp app;
};

TEST_F(VersionFiles, PostsTheDigestsAsJsonAndGetsTheKnownOnesBack) {
  mr.add_project("p", "P");
  mr.add_version("p", "v1", "one.jar", "one");
  const std::string known = sha1_hex("one");
  const std::string unknown = sha1_hex("nobody has this");

  // The unknown digest goes first, so a result matched to the question by position would be wrong.
  // A digest without a version is absent from the map and makes no error.
  auto found = lookup_versions_by_hash(services(*app.state), {unknown, known});
  ASSERT_TRUE(found) << found.error().display();
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ(found->at(known).id, "v1");
  EXPECT_EQ(found->at(known).files.at(0).hashes.at("sha1"), known);

  auto requests = mr.requests_to("/version_files");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  // Compared as text, which pins the order of the keys, the lack of white space and the digests in
  // the order they were passed.
  EXPECT_EQ(requests[0].body,
            R"({"hashes":[")" + unknown + R"(",")" + known + R"("],"algorithm":"sha1"})");
}

TEST_F(VersionFiles, FailuresAndUnreadableBodies) {
  // An error status gives Msg with the status in its text. A dropped connection, or a success
  // status whose body can't be read as versions by digest, gives Http; so 204 fails too, its empty
  // body being no JSON.
  struct Case {
    const char* name;
    RawReply reply;
    ErrorKind kind;
    const char* display;  // empty: the kind alone is checked
  };
  RawReply dropped;
  dropped.drop = true;
  // Carries the fields that the "not a version" case lacks, so "digest twice" differs from a
  // readable answer by its repeated key.
  const std::string version =
      R"({"id":"v","project_id":"p","name":"n","version_number":"1","files":[]})";
  const std::vector<Case> cases{
      {"not found", RawReply::text(404, "{}"), ErrorKind::Msg,
       "Modrinth lookup failed (404 Not Found)."},
      {"rate limited", RawReply::text(429, "{}"), ErrorKind::Msg,
       "Modrinth lookup failed (429 Too Many Requests)."},
      {"server error", RawReply::text(500, "{}"), ErrorKind::Msg,
       "Modrinth lookup failed (500 Internal Server Error)."},
      {"unknown status", RawReply::text(599, "{}"), ErrorKind::Msg,
       "Modrinth lookup failed (599 <unknown status code>)."},
      {"dropped", dropped, ErrorKind::Http, ""},
      {"no content", RawReply::text(204, ""), ErrorKind::Http, ""},
      {"an array", RawReply::text(200, "[]"), ErrorKind::Http, ""},
      {"trailing text", RawReply::text(200, "{} x"), ErrorKind::Http, ""},
      {"not a version", RawReply::text(200, R"({"aa":{"id":"v"}})"), ErrorKind::Http, ""},
      {"digest twice", RawReply::text(200, R"({"aa":)" + version + R"(,"aa":)" + version + "}"),
       ErrorKind::Http, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every request: the client may retry a dropped request on a fresh connection.
    mr.answer_all(c.reply);
    auto found = lookup_versions_by_hash(services(*app.state), {"aa"});
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().kind(), c.kind) << found.error().display();
    if (*c.display) {
      EXPECT_EQ(found.error().display(), c.display);
    }
  }
}

TEST_F(VersionFiles, AnswerWithWhiteSpaceAroundItIsRead) {
  // All four white space characters of JSON stand around the object. They are accepted where the
  // "x" of "{} x" is not, and an empty object is a success with an empty map.
  mr.answer_next("/version_files", RawReply::text(200, "\r\n {} \t\n"));
  auto found = lookup_versions_by_hash(services(*app.state), {"aa"});
  ASSERT_TRUE(found) << found.error().display();
  EXPECT_TRUE(found->empty());
}

}  // namespace
}  // namespace quarn
