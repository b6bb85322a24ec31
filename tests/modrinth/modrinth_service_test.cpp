// The loopback Modrinth answers as the tests that lean on it expect: the
// lookup body is checked, projects come in the ids' order, files are served.

#include "support/modrinth_service.hpp"

#include <gtest/gtest.h>

#include "net/http_client.hpp"
#include "support/test_state.hpp"
#include "util/hash.hpp"

namespace quarn {
namespace {

using json::Value;
using testing::ModrinthService;
using testing::TestApp;

// These tests send plain HTTP requests to the loopback service through the app's client, bypassing
// the Modrinth client functions, so a fault in the service shows up here and not as a puzzling
// client failure. Each builds its own service and app and addresses the service by its base URL.
TEST(ModrinthService, RefusesALookupBodyOfAnotherForm) {
  ModrinthService mr;
  TestApp app;
  mr.add_project("p", "P");
  mr.add_version("p", "v", "v.jar", "bytes");
  auto post = [&](const std::string& body) {
    auto r =
        app.state->client->send(HttpRequest::post(mr.base() + "/version_files").json_text(body));
    EXPECT_TRUE(r);
    // A failed send yields 0, which matches no expected status, so the comparison fails without
    // reading an absent reply.
    return r ? r->status : 0;
  };
  const std::string digest = sha1_hex("bytes");
  // The well-formed body comes first, showing that the refusals below are due to the form and not
  // to the route.
  EXPECT_EQ(post(R"({"hashes":[")" + digest + R"("],"algorithm":"sha1"})"), 200);
  // Each body breaks one rule: another algorithm, no algorithm, hashes not an array, a hash that
  // isn't text, an extra member, and text that isn't JSON.
  for (const std::string& bad : {
           std::string(R"({"hashes":["aa"],"algorithm":"sha512"})"),
           std::string(R"({"hashes":["aa"]})"),
           std::string(R"({"hashes":"aa","algorithm":"sha1"})"),
           std::string(R"({"hashes":[1],"algorithm":"sha1"})"),
           std::string(R"({"hashes":[],"algorithm":"sha1","extra":1})"),
           std::string("not json"),
       }) {
    EXPECT_EQ(post(bad), 400) << bad;
  }
}

TEST(ModrinthService, ServesProjectsInTheIdsOrderAndTheFiles) {
  ModrinthService mr;
  TestApp app;
  mr.add_project("a", "Alpha Mod");
  mr.add_project("b", "Beta");
  Value v = mr.add_version("b", "v", "beta 1.jar", "beta bytes");

  auto projects =
      app.state->client->get(mr.base() + "/projects?ids=%5B%22b%22%2C%22x%22%2C%22a%22%5D");
  ASSERT_TRUE(projects);
  auto list = Value::parse(projects->body);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["id"], "b");
  // The slug is made from the title, "Alpha Mod" giving "alpha-mod".
  EXPECT_EQ(list[1]["slug"], "alpha-mod");

  auto file = app.state->client->get(v["files"][0]["url"].get<std::string>());
  ASSERT_TRUE(file);
  EXPECT_EQ(file->body, "beta bytes");
  auto missing = app.state->client->get(mr.base() + "/version/w");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

}  // namespace
}  // namespace quarn
