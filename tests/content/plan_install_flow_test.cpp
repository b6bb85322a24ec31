// plan_install through quarn-invoke as the web UI uses it: the first plan of
// a new instance, then the same request once its files are in content.json,
// when it comes back as an update of the installed key.

#include <gtest/gtest.h>

#include "support/modded_session.hpp"
#include "support/modrinth_catalogue.hpp"
#include "support/modrinth_service.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
namespace cat = testing::catalogue;
using json::Value;
using testing::ModdedSession;
using testing::ModrinthService;
using testing::write_text;

TEST(PlanInstallFlow, PlansANewInstanceThenAnUpdateOfWhatIsInstalled) {
  ModrinthService modrinth;
  testing::fill_catalogue(modrinth);
  ModdedSession session(modrinth, "Glowing", "1.21.1");
  ASSERT_FALSE(session.id().empty());
  const std::string id = session.id();
  // The index, content.json, lies in the instance's own folder, one level above the game folder,
  // so the checks below work from the parent path.
  const fs::path dir = session.game_dir().parent_path();

  // Both request forms share one list: an array of project id, version id (null leaves the choice
  // to the planner) and type, and an object that names its project by slug. Neither carries a
  // title.
  const Value requests = {{cat::kGlow, nullptr, "mod"},
                          {{"projectId", "nightfall"}, {"projectType", "mod"}}};
  auto first = session.call("plan_install", {{"id", id}, {"requests", requests}});
  ASSERT_EQ(first["ok"], true) << first;
  const Value& plan = first["value"];
  EXPECT_EQ(plan["instanceId"], id);
  ASSERT_EQ(plan["files"].size(), 3u) << plan;
  EXPECT_EQ(plan["files"][0]["versionId"], cat::kGlowFabric);
  EXPECT_EQ(plan["files"][0]["url"],
            modrinth.file_url(cat::kGlow, cat::kGlowFabric, "glow-1.4.3.jar"));
  // Requested projects keep their request order and the dependency comes after them all, although
  // Glow, which needs it, was asked for first.
  EXPECT_EQ(plan["files"][1]["versionId"], cat::kNightfallBeta);
  EXPECT_EQ(plan["files"][2]["projectId"], cat::kLoomApi);
  EXPECT_EQ(plan["files"][2]["requiredBy"], "Glow");
  // Without a title in the request, the sentence names the project by the text it was asked with,
  // here the slug.
  EXPECT_EQ(plan["warnings"],
            Value({"nightfall: only beta/alpha versions are available (2.0.0-beta.3)."}));
  // One version listing for each of the three planned projects, then a single batched lookup for
  // their titles and icons.
  EXPECT_EQ(modrinth.requests_to("/project/").size(), 3u);
  EXPECT_EQ(modrinth.requests_to("/projects").size(), 1u);
  EXPECT_TRUE(modrinth.requests_to("/data/").empty());
  // Planning only reads: no file was fetched above, and no index is written here.
  EXPECT_FALSE(fs::exists(dir / "content.json"));

  // The index is written by hand because nothing has been installed. Glow is recorded in an older
  // version; Loom's entry has no version at all.
  write_text(dir / "content.json",
             Value{{"mods/glow.jar",
                    {{"projectId", cat::kGlow}, {"versionId", cat::kGlowOld}, {"title", "Glow"}}},
                   {"mods/loom.jar", {{"projectId", cat::kLoomApi}, {"title", "Loom API"}}}}
                 .dump());
  auto again =
      session.call("plan_install", {{"id", id}, {"requests", {{cat::kGlow, nullptr, "mod"}}}});
  ASSERT_EQ(again["ok"], true) << again;
  // Glow still requires Loom, but the index entry is enough to leave the dependency out, even
  // without a version id.
  ASSERT_EQ(again["value"]["files"].size(), 1u) << again;
  EXPECT_EQ(again["value"]["files"][0]["reason"], "update");
  EXPECT_EQ(again["value"]["files"][0]["replaces"], "mods/glow.jar");

  // The request list is empty but valid, so the id alone can be the cause of the refusal.
  auto refused = session.call("plan_install", {{"id", "../x"}, {"requests", Value::array()}});
  EXPECT_EQ(refused["ok"], false);
  EXPECT_EQ(refused["error"], "Invalid instance id");
  EXPECT_EQ(session.finish(), 0);
}

}  // namespace
}  // namespace quarn
