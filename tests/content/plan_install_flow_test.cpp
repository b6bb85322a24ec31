// plan_install through quarn-invoke as the web UI uses it: the first plan of
// a new instance, then the same request once its files are in content.json,
// when it comes back as an update of the installed key.

#include <gtest/gtest.h>

#include "support/invoke_session.hpp"
#include "support/modrinth_catalogue.hpp"
#include "support/modrinth_service.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
namespace cat = testing::catalogue;
using json::Value;
using testing::InvokeSession;
using testing::ModrinthService;
using testing::TempDir;
using testing::write_text;

TEST(PlanInstallFlow, PlansANewInstanceThenAnUpdateOfWhatIsInstalled) {
  ModrinthService modrinth;
  testing::fill_catalogue(modrinth);
  TempDir home;
  write_text(home / "endpoints.json", modrinth.endpoints_json());
  InvokeSession session({"--endpoints", (home / "endpoints.json").string()},
                        {"XDG_DATA_HOME=" + home.path().string()});
  int next = 1;
  auto call = [&](const std::string& cmd, const Value& args) {
    return session.call(next++, cmd, args);
  };
  auto made =
      call("create_instance",
           {{"req", {{"name", "Glowing"}, {"gameVersion", "1.21.1"}, {"loader", "fabric"}}}});
  ASSERT_EQ(made["ok"], true) << made;
  const std::string id = made["value"]["id"];
  const fs::path dir = fs::path(made["value"]["resolvedGameDir"].get<std::string>()).parent_path();

  const Value requests = {{cat::kGlow, nullptr, "mod"},
                          {{"projectId", "nightfall"}, {"projectType", "mod"}}};
  auto first = call("plan_install", {{"id", id}, {"requests", requests}});
  ASSERT_EQ(first["ok"], true) << first;
  const Value& plan = first["value"];
  EXPECT_EQ(plan["instanceId"], id);
  ASSERT_EQ(plan["files"].size(), 3u) << plan;
  EXPECT_EQ(plan["files"][0]["versionId"], cat::kGlowFabric);
  EXPECT_EQ(plan["files"][0]["url"],
            modrinth.file_url(cat::kGlow, cat::kGlowFabric, "glow-1.4.3.jar"));
  EXPECT_EQ(plan["files"][1]["versionId"], cat::kNightfallBeta);
  EXPECT_EQ(plan["files"][2]["projectId"], cat::kLoomApi);
  EXPECT_EQ(plan["files"][2]["requiredBy"], "Glow");
  EXPECT_EQ(plan["warnings"],
            Value({"nightfall: only beta/alpha versions are available (2.0.0-beta.3)."}));
  EXPECT_EQ(modrinth.requests_to("/project/").size(), 3u);
  EXPECT_EQ(modrinth.requests_to("/projects").size(), 1u);
  EXPECT_TRUE(modrinth.requests_to("/data/").empty());
  EXPECT_FALSE(fs::exists(dir / "content.json"));

  write_text(dir / "content.json",
             Value{{"mods/glow.jar",
                    {{"projectId", cat::kGlow}, {"versionId", cat::kGlowOld}, {"title", "Glow"}}},
                   {"mods/loom.jar", {{"projectId", cat::kLoomApi}, {"title", "Loom API"}}}}
                 .dump());
  auto again = call("plan_install", {{"id", id}, {"requests", {{cat::kGlow, nullptr, "mod"}}}});
  ASSERT_EQ(again["ok"], true) << again;
  ASSERT_EQ(again["value"]["files"].size(), 1u) << again;
  EXPECT_EQ(again["value"]["files"][0]["reason"], "update");
  EXPECT_EQ(again["value"]["files"][0]["replaces"], "mods/glow.jar");

  auto refused = call("plan_install", {{"id", "../x"}, {"requests", Value::array()}});
  EXPECT_EQ(refused["ok"], false);
  EXPECT_EQ(refused["error"], "Invalid instance id");
  EXPECT_EQ(session.finish(), 0);
}

}  // namespace
}  // namespace quarn
