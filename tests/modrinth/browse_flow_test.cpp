// The four browsing commands through quarn-invoke against the loopback
// Modrinth holding the shared catalogue, as the web UI drives them: a search,
// its first hit's project and versions, and the category list online and
// then offline.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/invoke_session.hpp"
#include "support/modrinth_catalogue.hpp"
#include "support/modrinth_service.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

using json::Value;
using testing::InvokeSession;
using testing::json_reply;
using testing::ModrinthService;
using testing::RawReply;
using testing::TempDir;
using testing::write_text;
namespace cat = testing::catalogue;

// Walks through browsing in the order a player would, in one runner session, with each step using
// what the one before returned. Canned answers are queued just before the call they are for; the
// versions come from the shared catalogue instead. The service is then made to fail, which shows
// that categories can still be answered and a project can't.
TEST(BrowseFlow, SearchThenProjectThenVersionsThenCategories) {
  ModrinthService modrinth;
  testing::fill_catalogue(modrinth);
  TempDir home;
  write_text(home / "endpoints.json", modrinth.endpoints_json());
  InvokeSession session({"--endpoints", (home / "endpoints.json").string()},
                        {"XDG_DATA_HOME=" + home.path().string()});
  // Counts up over the whole session, so no two calls share an id.
  int next = 1;
  auto call = [&](const std::string& cmd, const Value& args = Value::object()) {
    return session.call(next++, cmd, args);
  };

  const Value hits = {{"hits", {{{"project_id", cat::kGlow}, {"title", "Glow"}}}},
                      {"total_hits", 1}};
  modrinth.answer_next("/search", json_reply(hits));
  auto found = call("modrinth_search", {{"params",
                                         {{"query", "glow"},
                                          {"projectType", "mod"},
                                          {"loader", "quilt"},
                                          {"gameVersion", "1.21.1"},
                                          {"categories", Value::array()},
                                          {"sort", nullptr},
                                          {"offset", 0},
                                          {"limit", 24}}}});
  ASSERT_EQ(found["ok"], true) << found;
  EXPECT_EQ(found["value"], hits);
  // Taken from the reply, as the UI does, so the later calls depend on the search having passed
  // the id through intact.
  const std::string id = found["value"]["hits"][0]["project_id"];

  const Value project = {{"id", id}, {"slug", "glow"}, {"title", "Glow"}, {"body", "Shines."}};
  modrinth.answer_next("/project/", json_reply(project));
  auto opened = call("modrinth_project", {{"id", id}});
  ASSERT_EQ(opened["ok"], true) << opened;
  EXPECT_EQ(opened["value"], project);

  // No answer is queued here, so the catalogue's own filtering is at work. Asking for Quilt brings
  // the Fabric version too, after the Quilt one.
  auto versions =
      call("modrinth_versions", {{"id", id}, {"loader", "quilt"}, {"gameVersion", "1.21.1"}});
  ASSERT_EQ(versions["ok"], true) << versions;
  std::vector<std::string> ids;
  for (const Value& v : versions["value"]) ids.push_back(v["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{cat::kGlowQuilt, cat::kGlowFabric}));

  const Value categories = {{{"icon", "<svg/>"}, {"name", "adventure"}, {"project_type", "mod"}}};
  modrinth.answer_next("/tag/category", json_reply(categories));
  auto online = call("modrinth_categories");
  ASSERT_EQ(online["ok"], true) << online;
  EXPECT_EQ(online["value"], categories);

  // Holds for all requests from here on. The category list survives because the online call above
  // cached it.
  modrinth.answer_all(RawReply::text(503, "down"));
  auto offline = call("modrinth_categories");
  ASSERT_EQ(offline["ok"], true) << offline;
  EXPECT_EQ(offline["value"], categories);
  // The same project opened a moment ago, yet it fails now: an earlier reply doesn't stand in for
  // it.
  auto gone = call("modrinth_project", {{"id", id}});
  EXPECT_EQ(gone["ok"], false);
  EXPECT_EQ(gone["error"], "Modrinth returned an error (503 Service Unavailable).");
  // A command that failed doesn't make the session itself end with an error.
  EXPECT_EQ(session.finish(), 0);
}

}  // namespace
}  // namespace quarn
