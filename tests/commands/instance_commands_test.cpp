/*
 * Calls the instance, world and log commands by name and checks their replies against the store,
 * the settings, the shell's records and the folders on disk. Most tests create an instance first,
 * take its generated id from the reply and work in its minecraft folder or in a game folder set by
 * hand. Where order matters, file times are set explicitly. The memory limits are tested on plain
 * functions, so they don't depend on the computer running them. The last test goes through the
 * runner instead, where successive runs share nothing but the data directory.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "commands/contexts.hpp"
#include "instances/create.hpp"
#include "instances/store.hpp"
#include "platform/fs.hpp"
#include "state/app_state.hpp"
#include "state/settings_store.hpp"
#include "support/file_stamps.hpp"
#include "support/invoke_runner.hpp"
#include "support/test_state.hpp"
#include "util/text.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::read_text;
using testing::set_mtime;
using testing::TestApp;
using testing::write_text;

// Holds just the fields a request can't do without; a test adds loaderVersion or icon under "req"
// when it needs them.
Value create_req(std::string name, std::string version = "1.21.1", std::string loader = "fabric") {
  return {{"req", {{"name", name}, {"gameVersion", version}, {"loader", loader}}}};
}

TEST(InstanceCommands, CreateTrimsSelectsAndMakesFolders) {
  TestApp app(false);
  Value req = create_req("  My Pack  ", " 1.21.1 ");
  req["req"]["loaderVersion"] = "0.16.5";
  Value view = app.ok("create_instance", req);
  std::string id = view["id"];
  // The id is derived from the trimmed name, lower-cased with a dash for the space, and goes on
  // after the last dash with a part that isn't fixed.
  EXPECT_TRUE(id.starts_with("my-pack-")) << id;
  EXPECT_EQ(view["name"], "My Pack");
  // Unlike the name, the version comes back exactly as sent, spaces included.
  EXPECT_EQ(view["gameVersion"], " 1.21.1 ");
  EXPECT_EQ(view["loaderVersion"], "0.16.5");
  EXPECT_EQ(view["icon"], "grass");
  EXPECT_EQ(view["running"], false);
  fs::path game = instance_dir(folders(*app.state), id) / "minecraft";
  for (const char* sub : {"mods", "resourcepacks", "shaderpacks", "saves", "config", "screenshots"})
    EXPECT_TRUE(fs::is_directory(game / sub)) << sub;
  EXPECT_TRUE(fs::exists(instance_dir(folders(*app.state), id) / "instance.json"));
  // Creating an instance also selects it, which is why one settings change is announced.
  EXPECT_EQ(clone_settings(folders(*app.state)).selected_instance, id);
  EXPECT_EQ(app.shell->events_named("settings://changed").size(), 1u);
}

// An optional field may be absent, null, empty or pointless for the loader, and these are not the
// same. Vanilla drops the loader version "x" to null; an empty icon is kept as given, while a null
// one falls back to "grass".
TEST(InstanceCommands, CreateFieldRules) {
  TestApp app(false);
  Value vanilla = create_req("V", "1.20", "vanilla");
  vanilla["req"]["loaderVersion"] = "x";
  vanilla["req"]["icon"] = "";
  Value v = app.ok("create_instance", vanilla);
  EXPECT_EQ(v["loaderVersion"], nullptr);
  EXPECT_EQ(v["icon"], "");
  Value nul = create_req("N");
  nul["req"]["icon"] = nullptr;
  EXPECT_EQ(app.ok("create_instance", nul)["icon"], "grass");
  // Array form: all five values.
  Value arr = {{"req", {"A", "1.20", "quilt", nullptr, "stone"}}};
  EXPECT_EQ(app.ok("create_instance", arr)["icon"], "stone");
  // Position stands in for the field name in this form, so the two optional fields can't be left
  // off the end as they can in an object.
  Reply short_arr = app.invoke("create_instance", {{"req", {"A", "1.20", "quilt"}}});
  EXPECT_FALSE(short_arr.ok);
  EXPECT_NE(short_arr.json.find("invalid length 3"), std::string::npos) << short_arr.json;
}

TEST(InstanceCommands, CreateMessages) {
  TestApp app(false);
  // Blank means empty after trimming, for the name and the version alike. Loader names are matched
  // with their case, so "Fabric" is not "fabric".
  const std::pair<Value, std::string> cases[] = {
      {create_req(" \t "), "Give the instance a name."},
      {create_req("x", "  "), "Choose a Minecraft version."},
      {create_req("x", "1.21", "Fabric"), "Unsupported mod loader 'Fabric'."},
  };
  for (const auto& [args, message] : cases) {
    Reply r = app.invoke("create_instance", args);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(Value::parse(r.json), message);
  }
  Reply missing = app.invoke("create_instance", {{"req", {{"name", "x"}, {"loader", "fabric"}}}});
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.json.find("missing field `gameVersion`"), std::string::npos) << missing.json;
  // None of the refusals above may leave an instance behind.
  EXPECT_TRUE(scan_instances(folders(*app.state)).empty());
}

TEST(InstanceCommands, UpdateKeepsProtectedFieldsAndChecks) {
  TestApp app(false);
  Value created = app.ok("create_instance", create_req("Pack"));
  std::string id = created["id"];
  Instance stored = *load_instance(folders(*app.state), id);
  // These values go in through the store, because update_instance doesn't take them from its
  // caller and couldn't set them up.
  stored.last_played = 5;
  stored.play_time_secs = 77;
  stored.installed_version = "fabric-1.21.1";
  stored.modpack = ModpackRef{"p", std::nullopt, "T", std::nullopt};
  ASSERT_TRUE(save_instance(folders(*app.state), stored));

  // The edit starts as the full stored instance, then changes two fields a user may edit and six
  // that must keep their stored values.
  Value edit = Value::parse(instance_file_text(stored));
  edit["name"] = "  Renamed  ";
  edit["jvmArgs"] = "-Xss2m";
  edit["createdAt"] = 1;
  edit["lastPlayed"] = nullptr;
  edit["playTimeSecs"] = 0;
  edit["modpack"] = nullptr;
  edit["importedFrom"] = "x";
  edit["installedVersion"] = "forged";
  Value view = app.ok("update_instance", {{"instance", edit}});
  EXPECT_EQ(view["name"], "  Renamed  ");
  EXPECT_EQ(view["jvmArgs"], "-Xss2m");
  EXPECT_EQ(view["createdAt"], stored.created_at);
  EXPECT_EQ(view["lastPlayed"], 5);
  EXPECT_EQ(view["playTimeSecs"], 77);
  EXPECT_EQ(view["modpack"]["projectId"], "p");
  EXPECT_EQ(view["importedFrom"], nullptr);
  // Neither the game version nor the loader has changed so far, so the installed version stands,
  // and the caller's "forged" is ignored.
  EXPECT_EQ(view["installedVersion"], "fabric-1.21.1");
  EXPECT_EQ(load_instance(folders(*app.state), id)->name, "  Renamed  ");

  // A different loader version makes the installed one out of date, so it is cleared to null
  // although the stored instance had a value.
  edit["loaderVersion"] = "0.16.0";
  EXPECT_EQ(app.ok("update_instance", {{"instance", edit}})["installedVersion"], nullptr);

  // Messages are compared by their beginning, since the upper memory limit depends on the
  // computer. "/tmp/.." is absolute but resolves to the root, and is refused just as "/" is.
  const std::pair<std::string, std::string> refused[] = {
      {R"({"name": " "})", "The instance name can't be empty."},
      {R"({"loader": "Forge"})", "Unsupported mod loader."},
      {R"({"memoryMb": 100})", "Memory must be between 512 MB and "},
      {R"({"gameDir": "rel-game-dir"})", "The instance's game folder must be a full path"},
      {R"({"gameDir": "/"})", "The instance's game folder must be a full path"},
      {R"({"gameDir": "/tmp/.."})", "The instance's game folder must be a full path"},
      {R"({"id": "a/b"})", "Invalid instance id"},
      {R"({"id": "gone"})", "Instance 'gone' was not found or is damaged."},
  };
  for (const auto& [change, message] : refused) {
    // Each case starts from a fresh copy of the good edit, so exactly one field is wrong at a
    // time.
    Value bad = edit;
    bad.update(Value::parse(change));
    Reply r = app.invoke("update_instance", {{"instance", bad}});
    EXPECT_FALSE(r.ok) << change;
    EXPECT_TRUE(Value::parse(r.json).get<std::string>().starts_with(message)) << r.json;
  }
  // A null where the window settings belong fails while the arguments are decoded, so the message
  // names the argument and the command instead of an instance rule.
  Reply wrong_type = app.invoke("update_instance", {{"instance", {{"window", nullptr}}}});
  EXPECT_FALSE(wrong_type.ok);
  EXPECT_NE(wrong_type.json.find("invalid args `instance` for command `update_instance`"),
            std::string::npos)
      << wrong_type.json;
}

TEST(InstanceCommands, UpdateOfTheGameFolderGrantsAssetAccess) {
  TestApp app(false);
  std::string id = app.ok("create_instance", create_req("Pack"))["id"];
  Value edit = Value::parse(instance_file_text(*load_instance(folders(*app.state), id)));
  auto grants = app.shell->granted().size();
  // Saving with the game folder unchanged must not add a grant.
  ASSERT_TRUE(app.invoke("update_instance", {{"instance", edit}}).ok);
  EXPECT_EQ(app.shell->granted().size(), grants);
  // A created instance has no game folder of its own, so even an empty string counts as a change
  // and brings at least one new grant.
  edit["gameDir"] = "";
  ASSERT_TRUE(app.invoke("update_instance", {{"instance", edit}}).ok);
  EXPECT_GT(app.shell->granted().size(), grants);
}

TEST(InstanceCommands, MemoryBounds) {
  const std::uint64_t mib = 1024 * 1024;
  // 16384 MB gives 16384 - 1024 = 15360. For 1536 MB the same sum would give 512, so the maximum
  // stops at 1024 instead, and a total of 0 ends there too rather than going below zero.
  EXPECT_EQ(memory_bounds(16384 * mib).max_mb, 15360u);
  EXPECT_EQ(memory_bounds(1536 * mib).max_mb, 1024u);
  EXPECT_EQ(memory_bounds(0).max_mb, 1024u);
  EXPECT_EQ(memory_bounds(16384 * mib).min_mb, 512u);
  Instance i = instance_default();
  i.memory_mb = 2000;
  // The same instance serves as stored and edited, leaving memory as the only thing to object to.
  // With 1536 MB the range is 512 to 1024: 2000 fails, and both ends are accepted.
  auto r = apply_instance_edit(i, i, memory_bounds(1536 * mib));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "Memory must be between 512 MB and 1024 MB on this computer.");
  i.memory_mb = 512;
  EXPECT_TRUE(apply_instance_edit(i, i, memory_bounds(1536 * mib)));
  i.memory_mb = 1024;
  EXPECT_TRUE(apply_instance_edit(i, i, memory_bounds(1536 * mib)));
}

TEST(InstanceCommands, ListAndGet) {
  TestApp app(false);
  EXPECT_EQ(app.invoke("list_instances").json, "[]");
  std::string a = app.ok("create_instance", create_req("A"))["id"];
  std::string b = app.ok("create_instance", create_req("B"))["id"];
  Value list = app.ok("list_instances");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(app.ok("get_instance", {{"id", a}})["name"], "A");
  EXPECT_EQ(app.invoke("get_instance", {{"id", ".."}}).json, R"("Invalid instance id")");
  (void)b;
  // Only instances with a game folder set are listed, so two freshly created ones give nothing. A
  // blank value is still a value and is returned untrimmed.
  std::vector<std::string> dirs = instance_game_dirs(folders(*app.state));
  EXPECT_TRUE(dirs.empty());
  Instance i = *load_instance(folders(*app.state), a);
  i.game_dir = "  ";
  ASSERT_TRUE(save_instance(folders(*app.state), i));
  EXPECT_EQ(instance_game_dirs(folders(*app.state)), std::vector<std::string>{"  "});
}

TEST(WorldCommands, WorldsScreenshotsAndCovers) {
  TestApp app(false);
  std::string a = app.ok("create_instance", create_req("A"))["id"];
  std::string b = app.ok("create_instance", create_req("B"))["id"];
  fs::path ga = instance_dir(folders(*app.state), a) / "minecraft";
  // B plays from a folder outside the instances tree, so the commands below have to follow
  // game_dir instead of assuming the default place.
  fs::path gb = app.dir / "custom-b";
  Instance ib = *load_instance(folders(*app.state), b);
  ib.game_dir = gb.string();
  ASSERT_TRUE(save_instance(folders(*app.state), ib));

  // The times of level.dat order the worlds across both instances: w1 at 300, wb at 200, w2 at
  // 100.
  write_text(ga / "saves/w1/level.dat", "x");
  set_mtime(ga / "saves/w1/level.dat", 300);
  write_text(ga / "saves/w2/level.dat", "x");
  write_text(ga / "saves/w2/icon.png", "x");
  set_mtime(ga / "saves/w2/level.dat", 100);
  write_text(gb / "saves/wb/level.dat", "x");
  set_mtime(gb / "saves/wb/level.dat", 200);
  write_text(gb / "screenshots/SHOT.PNG", "x");
  set_mtime(gb / "screenshots/SHOT.PNG", 50);
  // A name that is nothing but an extension is not a screenshot, while SHOT.PNG is one despite its
  // capitals.
  write_text(gb / "screenshots/.png", "x");
  write_text(ga / "screenshots/old.png", "x");
  set_mtime(ga / "screenshots/old.png", 10);
  // Leaves A without a screenshot, so its cover has to come from a world.
  fs::remove(ga / "screenshots/old.png");

  Value worlds = app.ok("list_worlds", {{"id", a}});
  ASSERT_EQ(worlds.size(), 2u);
  EXPECT_EQ(worlds[0]["folder"], "w1");
  EXPECT_EQ(worlds[0]["icon"], nullptr);

  // The limit applies after the instances are merged: w1 and wb are the two newest, and w2 falls
  // off though it belongs to the same instance as w1.
  Value recent = app.ok("recent_worlds", {{"limit", 2}});
  ASSERT_EQ(recent.size(), 2u);
  EXPECT_EQ(recent[0]["folder"], "w1");
  EXPECT_EQ(recent[1]["folder"], "wb");
  EXPECT_EQ(recent[1]["instanceId"], b);
  EXPECT_EQ(app.ok("recent_worlds", {{"limit", 0}}), Value::array());
  EXPECT_EQ(app.ok("recent_worlds", {{"limit", 99}}).size(), 3u);
  // A negative limit is an error, not another way to ask for none.
  EXPECT_FALSE(app.invoke("recent_worlds", {{"limit", -1}}).ok);

  Value shots = app.ok("recent_screenshots", {{"limit", 10}});
  EXPECT_EQ(shots, Value::array({path_text(gb / "screenshots/SHOT.PNG")}));

  Value covers = app.ok("instance_covers");
  EXPECT_EQ(covers[b],
            (Value{{"kind", "screenshot"}, {"path", path_text(gb / "screenshots/SHOT.PNG")}}));
  // A's newest world has no icon; its second one has.
  EXPECT_EQ(covers[a], (Value{{"kind", "world"}, {"path", path_text(ga / "saves/w2/icon.png")}}));
  fs::remove(ga / "saves/w2/icon.png");
  // With neither a screenshot nor a world icon, the instance has no key in the reply at all,
  // rather than a null one.
  EXPECT_FALSE(app.ok("instance_covers").contains(a));
}

TEST(LogCommands, OpenFolder) {
  TestApp app(false);
  std::string a = app.ok("create_instance", create_req("A"))["id"];
  fs::path game = instance_dir(folders(*app.state), a) / "minecraft";
  // The command must recreate a missing game folder before opening it; the same goes for the
  // nested "config/x" below.
  fs::remove_all(game);
  EXPECT_EQ(app.invoke("open_instance_folder", {{"id", a}}).json, "null");
  EXPECT_TRUE(fs::is_directory(game));
  // An empty sub means the game folder itself, the same as leaving it out.
  EXPECT_EQ(app.invoke("open_instance_folder", {{"id", a}, {"sub", ""}}).json, "null");
  EXPECT_EQ(app.invoke("open_instance_folder", {{"id", a}, {"sub", "config/x"}}).json, "null");
  EXPECT_TRUE(fs::is_directory(game / "config/x"));
  EXPECT_EQ(app.shell->opened(),
            (std::vector<std::string>{"path:" + game.string(), "path:" + game.string(),
                                      "path:" + (game / "config/x").string()}));
  Reply up = app.invoke("open_instance_folder", {{"id", a}, {"sub", "../x"}});
  EXPECT_FALSE(up.ok);
  EXPECT_EQ(Value::parse(up.json), "Refusing unsafe path in archive: ../x");
}

TEST(LogCommands, ListAndReadLogs) {
  TestApp app(false);
  std::string a = app.ok("create_instance", create_req("A"))["id"];
  fs::path game = instance_dir(folders(*app.state), a) / "minecraft";
  // The logs folder doesn't exist yet, and that gives an empty list rather than an error.
  EXPECT_EQ(app.ok("list_logs", {{"id", a}}), Value::array());
  // The byte FF is never valid in UTF-8. Reading the log swaps it for U+FFFD, the bytes EF BF BD
  // expected below, so one bad byte doesn't cost the whole log.
  write_text(game / "logs/latest.log", "hello \xFF");
  write_text(game / "crash-reports/crash.txt", "boom");
  write_text(game / "logs/bad.log.gz", "not gzip");
  Value logs = app.ok("list_logs", {{"id", a}});
  // Logs and crash reports are listed together, and the broken archive counts too: its content
  // matters only when it is read.
  EXPECT_EQ(logs.size(), 3u);

  EXPECT_EQ(app.ok("read_log", {{"id", a}, {"name", "latest.log"}, {"kind", "log"}}),
            "hello \xEF\xBF\xBD");
  EXPECT_EQ(app.ok("read_log", {{"id", a}, {"name", "crash.txt"}, {"kind", "crash"}}), "boom");
  // An unknown kind is read as a log.
  EXPECT_EQ(app.ok("read_log", {{"id", a}, {"name", "latest.log"}, {"kind", "other"}}),
            "hello \xEF\xBF\xBD");
  auto err = [&](const Value& args) { return app.refused("read_log", args); };
  // Two dots anywhere make the name invalid, even with no separator around them.
  EXPECT_EQ(err({{"id", a}, {"name", "a..b.log"}, {"kind", "log"}}), "Invalid log name");
  // Both the id and the name are wrong here; the answer shows that the instance is looked up
  // first.
  EXPECT_EQ(err({{"id", "gone"}, {"name", "a..b.log"}, {"kind", "log"}}),
            "Instance 'gone' was not found or is damaged.");
  EXPECT_TRUE(
      err({{"id", a}, {"name", "bad.log.gz"}, {"kind", "log"}}).starts_with("File error: "));
  EXPECT_TRUE(err({{"id", a}, {"name", "none.log"}, {"kind", "log"}}).starts_with("File error: "));
}

TEST(LogCommands, ReadCrashReportThroughThePathGuard) {
  TestApp app(false);
  fs::path report = app.state->data_dir / "instances/x/minecraft/crash-reports/c.txt";
  write_text(report, "crash text");
  EXPECT_EQ(app.ok("read_crash_report", {{"path", report.string()}}), "crash text");
  // C.TXT lies inside the data directory and fails on its capitals alone, while outside.txt has
  // the right extension in the wrong place.
  write_text(app.state->data_dir / "C.TXT", "x");
  write_text(app.dir / "outside.txt", "x");
  write_text(app.state->data_dir / "bad.txt", "\xFF");
  for (std::string p : {(app.state->data_dir / "C.TXT").string(),
                        (app.dir / "outside.txt").string(), std::string()}) {
    Reply r = app.invoke("read_crash_report", {{"path", p}});
    EXPECT_EQ(r.json, R"("Invalid crash report path")") << p;
  }
  // This path gets past the guard although it isn't in a crash-reports folder. The read then fails
  // on the invalid byte, where read_log would have replaced it.
  Reply bad =
      app.invoke("read_crash_report", {{"path", (app.state->data_dir / "bad.txt").string()}});
  EXPECT_FALSE(bad.ok);
  EXPECT_TRUE(bad.json.starts_with("\"File error: ")) << bad.json;
}

TEST(InstanceCommands, WholeFlowThroughTheRunner) {
  testing::TempDir t;
  const std::string script =
      R"({"id": 1, "cmd": "create_instance", "args": {"req": {"name": "Flow", "gameVersion": "1.21.1", "loader": "vanilla"}}})"
      "\n";
  // The id is generated, so it must be read from this first run before the later scripts can be
  // put together. Each script holds one JSON object per line, and replies are found by their "id"
  // number.
  auto first = testing::run_invoke(script, {}, {"XDG_DATA_HOME=" + t.path().string()});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  std::string id = first.reply(1)["value"]["id"];
  std::string more = R"({"id": 2, "cmd": "duplicate_instance", "args": {"id": ")" + id +
                     R"(", "name": ""}})"
                     "\n" +
                     R"({"id": 3, "cmd": "backup_instance", "args": {"id": ")" + id +
                     R"("}})"
                     "\n" +
                     R"({"id": 4, "cmd": "list_worlds", "args": {"id": ")" + id +
                     R"("}})"
                     "\n" +
                     R"({"id": 5, "cmd": "list_logs", "args": {"id": ")" + id +
                     R"("}})"
                     "\n";
  auto second = testing::run_invoke(more, {"--wait-tasks"}, {"XDG_DATA_HOME=" + t.path().string()});
  ASSERT_EQ(second.exit_code, 0) << second.err;
  // An empty name asks for the default, the source's name with " (copy)" added.
  EXPECT_EQ(second.reply(2)["value"]["name"], "Flow (copy)") << second.raw;
  std::string zip = second.reply(3)["value"];
  EXPECT_TRUE(fs::exists(zip)) << second.raw;
  EXPECT_EQ(second.reply(4)["value"], Value::array());
  EXPECT_EQ(second.reply(5)["value"], Value::array());
  auto third = testing::run_invoke(R"({"id": 6, "cmd": "delete_instance", "args": {"id": ")" + id +
                                       R"("}})"
                                       "\n",
                                   {}, {"XDG_DATA_HOME=" + t.path().string()});
  EXPECT_EQ(third.reply(6)["value"], nullptr) << third.raw;
  EXPECT_EQ(third.events("settings://changed").size(), 1u);
  third = testing::run_invoke(R"({"id": 7, "cmd": "list_instances"})"
                              "\n",
                              {}, {"XDG_DATA_HOME=" + t.path().string()});
  // A fresh run reads the list back from disk: the source is gone, and its copy has outlived it.
  ASSERT_EQ(third.reply(7)["value"].size(), 1u) << third.raw;
  EXPECT_EQ(third.reply(7)["value"][0]["name"], "Flow (copy)");
}

}  // namespace
}  // namespace quarn
