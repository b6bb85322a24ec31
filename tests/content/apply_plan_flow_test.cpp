// apply_plan through the headless runner against the loopback Modrinth: the
// reply comes at once, the task's events and content://changed in their
// order, the trash and the listing afterwards, a cancel while the file host
// holds its answers back, and a plan that does not decode.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "support/invoke_session.hpp"
#include "support/modrinth_catalogue.hpp"
#include "support/modrinth_service.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_until.hpp"
#include "util/hash.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
namespace cat = testing::catalogue;
using json::Value;
using testing::InvokeSession;
using testing::ModrinthService;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// One runner process per test, kept open so that several commands can be sent while a task is at
// work. The instance is made through the runner itself, and the tests then read and write its
// folders directly. Members are destroyed in reverse order, so the session goes before the home
// folder and the server it uses.
class ApplyPlanFlow : public ::testing::Test {
 protected:
  ModrinthService modrinth;
  TempDir home;
  std::unique_ptr<InvokeSession> session;
  std::string id;
  fs::path game;
  fs::path inst_dir;

  void SetUp() override {
    testing::fill_catalogue(modrinth);
    // Written before the session starts, since the runner is given this path on its command line.
    write_text(home / "endpoints.json", modrinth.endpoints_json());
    session = std::make_unique<InvokeSession>(
        std::vector<std::string>{"--endpoints", (home / "endpoints.json").string()},
        std::vector<std::string>{"XDG_DATA_HOME=" + home.path().string()});
    // The paths come from the reply, so the tests don't repeat the runner's rules for naming
    // folders.
    Value made = session->ok(
        "create_instance",
        {{"req", {{"name", "Glowing"}, {"gameVersion", "1.21.1"}, {"loader", "fabric"}}}});
    id = made["id"];
    game = made["resolvedGameDir"].get<std::string>();
    // The parent of the game folder, where content.json lies.
    inst_dir = game.parent_path();
  }
  // Ends the runner while its home folder and the server still exist.
  void TearDown() override { session->finish(); }

  // Gives a file with all its keys, the optional ones as null, so that a test can change or erase
  // just one. The sha1 and size are taken from the catalogue's bytes for that name, so the
  // download passes its checks.
  Value file(const std::string& project, const std::string& version, const std::string& name,
             const std::string& kind = "mod") {
    const std::string bytes = cat::file_bytes(name);
    return {{"projectId", project},
            {"versionId", version},
            {"title", "Title of " + name},
            {"iconUrl", nullptr},
            {"versionNumber", version},
            {"fileName", name},
            {"url", modrinth.file_url(project, version, name)},
            {"sha1", sha1_hex(bytes)},
            {"sha512", nullptr},
            {"size", bytes.size()},
            {"projectType", kind},
            {"reason", "requested"},
            {"requiredBy", nullptr},
            {"replaces", nullptr}};
  }
  Value plan(Value files) {
    return {{"instanceId", id},
            {"files", std::move(files)},
            {"warnings", Value::array()},
            {"conflicts", Value::array()},
            {"skipped", Value::array()}};
  }
  // The content task's last update, once it has come; checks that
  // content://changed for the instance came just before it.
  Value task_end() {
    // Lines without an event, such as replies, give "" here and stop at the first comparison, so
    // the payload is read only from task updates.
    Value end = session->wait_for([](const Value& l) {
      return l.value("event", "") == "task://update" && l["payload"]["kind"] == "content" &&
             l["payload"]["state"] != "running";
    });
    EXPECT_FALSE(end.is_null()) << session->raw();
    // Taken after the end has come, so the lines hold the whole course of the task.
    auto lines = session->lines();
    // -1 stands for not seen. With the change at 7 and the last update at 8 both checks pass; with
    // no change at all the first one fails. Only the order counts, other lines may lie between.
    std::ptrdiff_t changed = -1, last = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].value("event", "") == "content://changed") {
        EXPECT_EQ(lines[i]["payload"], (Value{{"instanceId", id}}));
        changed = static_cast<std::ptrdiff_t>(i);
      }
      if (lines[i].value("event", "") == "task://update") last = static_cast<std::ptrdiff_t>(i);
    }
    EXPECT_GE(changed, 0) << session->raw();
    EXPECT_LT(changed, last) << session->raw();
    // A wait that found nothing returns null without looking for a payload in it, and the caller's
    // own checks then fail.
    return end.is_null() ? end : end["payload"];
  }
};

TEST_F(ApplyPlanFlow, AnUpdateReplacesTheOldFileWhichGoesToTheTrash) {
  write_text(game / "mods/glow-1.4.2.jar", cat::file_bytes("glow-1.4.2.jar"));
  // In the format string doubled braces stand for single ones, and the lone pair takes the old
  // version's id.
  write_text(inst_dir / "content.json",
             fmt::format(R"({{"mods/glow-1.4.2.jar": {{"title": "Glow", "versionId": "{}", )"
                         R"("projectType": "mod", "source": "modrinth"}}}})",
                         cat::kGlowOld));

  Value update = file(cat::kGlow, cat::kGlowFabric, "glow-1.4.3.jar");
  update["reason"] = "update";
  // A key of the index: the path relative to the game folder, with a forward slash.
  update["replaces"] = "mods/glow-1.4.2.jar";
  Value dep = file(cat::kLoomApi, cat::kLoomApiNew, "loom-api-0.102.0.jar");
  dep["reason"] = "dependency";
  // The reply is null and carries no result, so everything below has to wait for task_end.
  EXPECT_TRUE(session->ok("apply_plan", {{"plan", plan({update, dep})}}).is_null());
  Value end = task_end();
  EXPECT_EQ(end["state"], "done") << end;
  EXPECT_EQ(end["title"], "Installing 2 items");
  EXPECT_EQ(end["stage"], "Finishing");
  EXPECT_EQ(end["instanceId"], id);

  const Value index = Value::parse(read_text(inst_dir / "content.json"));
  EXPECT_EQ(index["mods/glow-1.4.3.jar"]["source"], "modrinth");
  // The title is the one given in the plan, not the catalogue's.
  EXPECT_EQ(index["mods/glow-1.4.3.jar"]["title"], "Title of glow-1.4.3.jar");
  EXPECT_FALSE(index.contains("mods/glow-1.4.2.jar"));

  Value trash = session->ok("list_trash", {{"id", id}});
  // Only the update names a file to replace, so the dependency adds nothing to the trash.
  ASSERT_EQ(trash.size(), 1u);
  EXPECT_EQ(trash[0]["key"], "mods/glow-1.4.2.jar");
  // The old file's index entry moves to the trash along with it.
  EXPECT_EQ(trash[0]["entry"]["versionId"], cat::kGlowOld);

  // A map makes the comparison independent of the listing's order. A null versionId is turned into
  // "" since get would throw on it.
  std::map<std::string, std::string> versions;
  for (const Value& row : session->ok("list_content", {{"id", id}, {"projectType", "mod"}}))
    versions[row["key"]] = row["versionId"].is_null() ? "" : row["versionId"].get<std::string>();
  EXPECT_EQ(versions,
            (std::map<std::string, std::string>{{"mods/glow-1.4.3.jar", cat::kGlowFabric},
                                                {"mods/loom-api-0.102.0.jar", cat::kLoomApiNew}}));
}

TEST_F(ApplyPlanFlow, CancelWhileTheFileHostHoldsBack) {
  write_text(inst_dir / "content.json", R"({"mods/old.jar": {"title": "Old"}})");
  // Kept as text, so that even a rewrite with the same meaning but another layout would be
  // noticed.
  const std::string before = read_text(inst_dir / "content.json");
  // Held until the test ends (the server's end cuts the silence): a reply at
  // all shows that it does not wait for the downloads.
  modrinth.delay_prefix("/data/", std::chrono::hours(1));
  EXPECT_TRUE(session
                  ->ok("apply_plan",
                       {{"plan", plan({file(cat::kGlow, cat::kGlowFabric, "glow-1.4.3.jar")})}})
                  .is_null());
  // Once a request has reached the file host, the cancel is sure to meet a download under way and
  // not a task still preparing.
  ASSERT_TRUE(testing::wait_until([&] { return !modrinth.requests_to("/data/").empty(); }));
  // Also shows that the runner goes on answering commands during a download. The task's id has to
  // come from here, as apply_plan replied with null.
  Value tasks = session->ok("list_tasks", Value::object());
  ASSERT_EQ(tasks.size(), 1u) << tasks;
  EXPECT_EQ(tasks[0]["stage"], "Downloading");
  EXPECT_TRUE(session->ok("cancel_task", {{"id", tasks[0]["id"]}}).is_null());
  Value end = task_end();
  EXPECT_EQ(end["state"], "cancelled") << end;
  // The hold is lifted only after the task has ended, so no answer from the host can have helped
  // it to stop.
  modrinth.delay_prefix("/data/", std::chrono::milliseconds(0));
  EXPECT_EQ(read_text(inst_dir / "content.json"), before);
  EXPECT_FALSE(fs::exists(game / "mods/glow-1.4.3.jar"));
}

TEST_F(ApplyPlanFlow, APlanThatDoesNotDecodeStartsNothing) {
  // Three kinds of bad plan: a file lacking a required key, a plan lacking a required list, and a
  // number given as a string.
  Value no_url = file(cat::kGlow, cat::kGlowFabric, "glow-1.4.3.jar");
  no_url.erase("url");
  Value no_skipped = plan(Value::array());
  no_skipped.erase("skipped");
  Value wrong_type = file(cat::kGlow, cat::kGlowFabric, "glow-1.4.3.jar");
  wrong_type["size"] = "12";
  for (const Value& bad : {plan({no_url}), no_skipped, plan({wrong_type})}) {
    const std::string why = session->refused("apply_plan", {{"plan", bad}});
    // Only the start is compared, as the rest of the message may differ between the three.
    EXPECT_TRUE(why.starts_with("invalid args `plan` for command `apply_plan`")) << why;
  }
  // The counterpart: keys that may be null may also be absent, and an unknown key is ignored.
  Value optional_missing = file(cat::kGlow, cat::kGlowFabric, "glow-1.4.3.jar");
  for (const char* key : {"iconUrl", "sha1", "sha512", "requiredBy", "replaces"})
    optional_missing.erase(key);
  optional_missing["unknown"] = true;
  EXPECT_TRUE(session->ok("apply_plan", {{"plan", plan({optional_missing})}}).is_null());
  EXPECT_EQ(task_end()["state"], "done");
  // The list still holds the finished task, so a task started by one of the three refused plans
  // would be counted too.
  EXPECT_EQ(session->ok("list_tasks", Value::object()).size(), 1u) << "only the good plan started";
}

}  // namespace
}  // namespace quarn
