// list_content as the web UI calls it: the reply's rows, the order of its
// failures, and a whole offline-then-online round through quarn-invoke.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "commands/contexts.hpp"
#include "instances/store.hpp"
#include "net/endpoints.hpp"
#include "platform/fs.hpp"
#include "state/app_state.hpp"
#include "support/modded_session.hpp"
#include "support/modrinth_service.hpp"
#include "support/temp_dir.hpp"
#include "support/test_state.hpp"
#include "support/zip_entries.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::make_zip;
using testing::ModdedSession;
using testing::ModrinthService;
using testing::RawReply;
using testing::TestApp;
using testing::write_text;

struct ListContent : ::testing::Test {
  ModrinthService modrinth;
  TestApp app;
  fs::path game;

  void SetUp() override {
    app.state->endpoints.modrinth_api = *parse_endpoint(modrinth.base());
    Instance instance;
    instance.id = "inst";
    ASSERT_TRUE(save_instance(folders(*app.state), instance));
    game = resolve_game_dir(folders(*app.state), instance);
  }
};

TEST_F(ListContent, AnUnidentifiedDisabledJarIsOneRowWithAllTwelveMembers) {
  write_text(game / "mods/a.jar.disabled", "abc");
  // The time depends on when the file was written, so it is read back from the disk and put into
  // the expected text.
  const auto modified = file_info(game / "mods/a.jar.disabled")->modified_ms();
  // A service that only answers 503 must not fail the command: the row falls back to what the disk
  // tells.
  modrinth.answer_all(RawReply::text(503, "down"));

  auto reply = app.invoke("list_content", {{"id", "inst"}, {"projectType", "mod"}});
  ASSERT_TRUE(reply.ok) << reply.json;
  // Doubled braces are literal ones for fmt, and the single {} takes the time. The suffix shows
  // only in fileName: the key and the title are without it. Unknown values appear as null, and
  // "size":3 is the length of "abc".
  EXPECT_EQ(reply.json, fmt::format(R"([{{"key":"mods/a.jar","fileName":"a.jar.disabled",)"
                                    R"("enabled":false,"size":3,"title":"a.jar","version":null,)"
                                    R"("iconUrl":null,"localIcon":null,"projectId":null,)"
                                    R"("versionId":null,"source":"local","modified":{}}}])",
                                    modified));
}

TEST_F(ListContent, FailsWithTheFirstFailingStep) {
  struct Case {
    Value args;
    const char* error;
  };
  // The first two cases are wrong in both the id and the kind, and the id's error wins. Only with
  // a good instance does the kind get its own message.
  const Case cases[] = {
      {{{"id", "nope"}, {"projectType", "mods"}}, "Instance 'nope' was not found or is damaged."},
      {{{"id", "../inst"}, {"projectType", "mods"}}, "Invalid instance id"},
      {{{"id", "inst"}, {"projectType", "mods"}}, "Unsupported content type 'mods'"},
  };
  for (const Case& c : cases) {
    auto reply = app.invoke("list_content", c.args);
    EXPECT_FALSE(reply.ok) << c.args;
    EXPECT_EQ(reply.json, Value(c.error).dump()) << c.args;
  }
  // Leaving out projectType must fail as well; the wording of that error is not pinned.
  EXPECT_FALSE(app.invoke("list_content", {{"id", "inst"}}).ok);
  // None of the failures above may have reached the network.
  EXPECT_TRUE(modrinth.requests().empty());
}

TEST_F(ListContent, AMissingFolderIsAnEmptyList) {
  auto reply = app.invoke("list_content", {{"id", "inst"}, {"projectType", "resourcepack"}});
  ASSERT_TRUE(reply.ok) << reply.json;
  EXPECT_EQ(reply.json, "[]");
}

// The whole road through the runner: Modrinth down, then up, then a rescan
// that asks nothing.
TEST(ListContentFlow, OfflineThenOnlineThenAWarmRescan) {
  ModrinthService modrinth;
  ModdedSession session(modrinth, "Modded", "1.20.1");
  ASSERT_FALSE(session.id().empty());
  const std::string id = session.id();
  const fs::path mods = session.game_dir() / "mods";

  // This jar says nothing about itself, but the service is given the same bytes below and can
  // recognize it. foo.jar is the opposite: unknown to the service, with a name and a version of
  // its own.
  const std::string sodium = make_zip({{"sodium.class", "s"}});
  write_text(mods / "sodium.jar", sodium);
  write_text(mods / "foo.jar",
             make_zip({{"fabric.mod.json", R"({"name":"Foo","version":"1.2"})"}}));
  modrinth.add_project("AANobbMI", "Sodium");
  modrinth.add_version("AANobbMI", "mc1.20.1-0.5.3", "sodium.jar", sodium);

  auto titles = [](const Value& reply) {
    std::vector<std::string> out;
    for (const Value& row : reply["value"])
      out.push_back(row["title"].get<std::string>() + "|" + row["source"].get<std::string>());
    return out;
  };
  const Value list = {{"id", id}, {"projectType", "mod"}};

  // During the outage both rows show file names, even foo.jar, whose metadata says "Foo". These
  // makeshift titles must not be remembered as answers, or the next call would repeat them.
  modrinth.answer_all(RawReply::text(503, "down"));
  auto offline = session.call("list_content", list);
  ASSERT_EQ(offline["ok"], true) << offline;
  EXPECT_EQ(titles(offline), (std::vector<std::string>{"foo.jar|local", "sodium.jar|local"}));

  // Passing nullopt lifts the blanket 503. The log is cleared so that the count below starts with
  // this call.
  modrinth.answer_all(std::nullopt);
  modrinth.clear_requests();
  auto online = session.call("list_content", list);
  ASSERT_EQ(online["ok"], true) << online;
  EXPECT_EQ(titles(online), (std::vector<std::string>{"Foo|local", "Sodium|modrinth"}));
  EXPECT_EQ(online["value"][0]["version"], "1.2");
  EXPECT_EQ(online["value"][1]["version"], "mc1.20.1-0.5.3");
  EXPECT_EQ(online["value"][1]["projectId"], "AANobbMI");
  // One request has to cover both jars; asking once per file would make two.
  EXPECT_EQ(modrinth.requests_to("/version_files").size(), 1u);

  // Nothing on disk has changed, so the same rows must come back without a request. That needs the
  // miss for foo.jar to be remembered as well as the match for sodium.jar.
  modrinth.clear_requests();
  auto warm = session.call("list_content", list);
  ASSERT_EQ(warm["ok"], true) << warm;
  EXPECT_EQ(warm["value"], online["value"]);
  EXPECT_TRUE(modrinth.requests().empty());
  EXPECT_EQ(session.finish(), 0);
}

}  // namespace
}  // namespace quarn
