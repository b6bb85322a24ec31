/*
 * Runs the delete_instance and duplicate_instance commands against a TestApp and checks the result
 * on disk, in the stored settings, in the shell's recorded events and in the task registry.
 * Instances are made by saving a record and planting a world file next to it, so a test can tell
 * whether game data was removed, kept or copied. Commands receive only an id, so a record changed
 * in memory has to be saved again before the call. Some duplicate tests call duplicate_worker
 * directly and get the new record back instead of a JSON reply.
 */
#include "instances/delete.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "commands/contexts.hpp"
#include "instances/store.hpp"
#include "state/app_state.hpp"
#include "state/settings_store.hpp"
#include "support/test_state.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TestApp;
using testing::write_text;

// Uses EXPECT_TRUE because gtest's ASSERT macros need a function that returns void. The text
// "level" is what later reads look for to prove that this world survived or was copied.
Instance make_with_world(TestApp& app, const std::string& id, const std::string& name) {
  Instance i = instance_default();
  i.id = id;
  i.name = name;
  EXPECT_TRUE(save_instance(folders(*app.state), i));
  write_text(instance_dir(folders(*app.state), id) / "minecraft/saves/w/level.dat", "level");
  return i;
}

// The shell is cleared after the change, so events counted later come from the command under test
// and not from this setup.
void select(TestApp& app, const std::string& id) {
  ASSERT_TRUE(update_settings(folders(*app.state), [&](Settings& s) { s.selected_instance = id; }));
  app.shell->clear();
}

TEST(DeleteInstance, SelectedInstanceIsClearedStoredAndAnnounced) {
  TestApp app(false);
  make_with_world(app, "a", "A");
  select(app, "a");
  Reply r = app.invoke("delete_instance", {{"id", "a"}});
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(r.json, "null");
  EXPECT_FALSE(fs::exists(instance_dir(folders(*app.state), "a")));
  EXPECT_FALSE(clone_settings(folders(*app.state)).selected_instance);
  // The key must be present with an explicit null. The match also depends on the space after the
  // colon, so it holds only for the indented file form.
  EXPECT_NE(read_text(app.state->data_dir / "settings.json").find("\"selectedInstance\": null"),
            std::string::npos);
  EXPECT_EQ(app.shell->events_named("settings://changed").size(), 1u);
}

// Deleting an instance that is not selected still writes the settings and sends one event,
// although the selection does not change.
TEST(DeleteInstance, OtherInstanceStoresAndAnnouncesUnchangedSettings) {
  TestApp app(false);
  make_with_world(app, "a", "A");
  make_with_world(app, "b", "B");
  select(app, "b");
  // With the file gone, finding it again after the command proves that the command itself stored
  // the settings. It also means the "b" read back below cannot come from the old file.
  fs::remove(app.state->data_dir / "settings.json");
  ASSERT_TRUE(app.invoke("delete_instance", {{"id", "a"}}).ok);
  EXPECT_EQ(clone_settings(folders(*app.state)).selected_instance, "b");
  EXPECT_TRUE(fs::exists(app.state->data_dir / "settings.json"));
  EXPECT_EQ(app.shell->events_named("settings://changed").size(), 1u);
  EXPECT_TRUE(fs::exists(instance_dir(folders(*app.state), "b")));
}

TEST(DeleteInstance, RefusedWhileTheGameRunsOrStarts) {
  TestApp app(false);
  make_with_world(app, "a", "A");
  app.state->running_games.add("a", std::make_shared<RunningGame>());
  Reply running = app.invoke("delete_instance", {{"id", "a"}});
  EXPECT_FALSE(running.ok);
  EXPECT_EQ(running.json, R"("Close the game before deleting this instance.")");
  app.state->running_games.remove("a");
  // A claim marks the id as taken without any RunningGame behind it, which stands for a game that
  // is still starting. The earlier entry is removed first so that the second refusal can only be
  // due to the claim.
  ASSERT_TRUE(app.state->running_games.claim("a"));
  EXPECT_EQ(app.invoke("delete_instance", {{"id", "a"}}).json,
            R"("Close the game before deleting this instance.")");
  // The refusal has to come before anything is removed: the world file is still whole and no
  // settings event was sent.
  EXPECT_EQ(read_text(instance_dir(folders(*app.state), "a") / "minecraft/saves/w/level.dat"),
            "level");
  EXPECT_TRUE(app.shell->events_named("settings://changed").empty());
}

TEST(DeleteInstance, CustomGameFolderAndLinkTargetsStay) {
  TestApp app(false);
  Instance i = make_with_world(app, "a", "A");
  write_text(app.dir / "custom/saves/w/level.dat", "mine");
  write_text(app.dir / "target.txt", "t");
  // The link lies inside the folder that gets deleted while its target lies outside. Deleting must
  // remove the link itself and not follow it.
  fs::create_symlink(app.dir / "target.txt", instance_dir(folders(*app.state), "a") / "link");
  i.game_dir = (app.dir / "custom").string();
  // Saved a second time so that the stored record names the custom game folder when the command
  // loads it.
  ASSERT_TRUE(save_instance(folders(*app.state), i));
  ASSERT_TRUE(app.invoke("delete_instance", {{"id", "a"}}).ok);
  EXPECT_EQ(read_text(app.dir / "custom/saves/w/level.dat"), "mine");
  EXPECT_EQ(read_text(app.dir / "target.txt"), "t");
}

TEST(DeleteInstance, UnknownOrInvalidId) {
  TestApp app(false);
  EXPECT_EQ(app.invoke("delete_instance", {{"id", "nope"}}).json,
            R"("Instance 'nope' was not found or is damaged.")");
  // An id that could lead out of the instances folder is turned down as invalid, with a different
  // text from the one for a well-formed id that has no record.
  EXPECT_EQ(app.invoke("delete_instance", {{"id", "../x"}}).json, R"("Invalid instance id")");
}

TEST(DuplicateInstance, CopyHasNewIdNameAndFreshPlayData) {
  TestApp app(false);
  Instance src = make_with_world(app, "src", "Survival");
  src.last_played = 1000;
  src.play_time_secs = 3600;
  src.imported_from = "/elsewhere";
  src.installed_version = "1.21.1";
  src.modpack = ModpackRef{"p", "v", "Pack", std::nullopt};
  ASSERT_TRUE(save_instance(folders(*app.state), src));
  app.state->running_games.add(
      "src", std::make_shared<RunningGame>());  // duplicating a running instance is allowed

  // Taken before the call as a lower bound, since the exact creation time of the copy cannot be
  // known in advance.
  auto before = unix_time_ms();
  // The outer spaces are trimmed from the name and do not reach the id: "  Survival 2  " gives the
  // name "Survival 2" and an id of "survival-2-" plus six hex digits.
  Reply r = app.invoke("duplicate_instance", {{"id", "src"}, {"name", "  Survival 2  "}});
  ASSERT_TRUE(r.ok) << r.json;
  auto view = json::Value::parse(r.json);
  std::string id = view["id"];
  EXPECT_TRUE(std::regex_match(id, std::regex("survival-2-[0-9a-f]{6}"))) << id;
  EXPECT_EQ(view["name"], "Survival 2");
  EXPECT_EQ(view["running"], false);

  auto copy = load_instance(folders(*app.state), id);
  ASSERT_TRUE(copy);
  EXPECT_GE(copy->created_at, before);
  EXPECT_FALSE(copy->last_played);
  EXPECT_FALSE(copy->imported_from);
  EXPECT_EQ(copy->play_time_secs, 0u);
  // Starts from the source and overrides only what may differ, so installed_version and modpack
  // must carry over and an unexpected change to another compared field fails the test. created_at
  // is taken from the copy because it was already checked against the lower bound.
  Instance expect = src;
  expect.id = id;
  expect.name = "Survival 2";
  expect.created_at = copy->created_at;
  expect.last_played.reset();
  expect.imported_from.reset();
  expect.play_time_secs = 0;
  EXPECT_EQ(*copy, expect);
  EXPECT_EQ(read_text(instance_dir(folders(*app.state), id) / "minecraft/saves/w/level.dat"),
            "level");
  // The finished task stays in the registry, and its instance_id is that of the source, not of the
  // copy.
  ASSERT_EQ(app.state->task_registry.all().size(), 1u);
  const Task& t = *app.state->task_registry.all().front();
  EXPECT_EQ(t.kind, "copy");
  EXPECT_EQ(t.title, "Duplicating Survival");
  EXPECT_EQ(t.instance_id, "src");
  EXPECT_EQ(t.stage.copy(), "Copying files");
  EXPECT_EQ(t.outcome.copy().state, "done");
}

TEST(DuplicateInstance, BlankNameGivesCopyName) {
  TestApp app(false);
  Instance src = make_with_world(app, "src", "Survival");
  // The blank name is replaced for display only. The id is built from the name as passed, so it
  // starts with "instance-" and not with "survival-copy-".
  auto copy = duplicate_worker(folders(*app.state), src, "   ");
  ASSERT_TRUE(copy) << copy.error().display();
  EXPECT_EQ(copy->name, "Survival (copy)");
  EXPECT_TRUE(std::regex_match(copy->id, std::regex("instance-[0-9a-f]{6}"))) << copy->id;
}

// The copy gets both trees in its own minecraft folder: world c from the custom folder and world w
// from the source's own folder. Its game_dir is unset, so the two instances share no files
// afterwards, and the custom folder gains nothing.
TEST(DuplicateInstance, CustomGameFolderIsCopiedIntoTheOwnFolder) {
  TestApp app(false);
  Instance src = make_with_world(app, "src", "S");
  write_text(app.dir / "custom/saves/c/level.dat", "custom");
  src.game_dir = (app.dir / "custom").string();
  ASSERT_TRUE(save_instance(folders(*app.state), src));
  auto copy = duplicate_worker(folders(*app.state), src, "C");
  ASSERT_TRUE(copy) << copy.error().display();
  EXPECT_FALSE(copy->game_dir);
  fs::path game = instance_dir(folders(*app.state), copy->id) / "minecraft";
  EXPECT_EQ(read_text(game / "saves/c/level.dat"), "custom");
  EXPECT_EQ(read_text(game / "saves/w/level.dat"), "level");
  EXPECT_EQ(read_text(app.dir / "custom/saves/c/level.dat"), "custom");
  EXPECT_FALSE(fs::exists(app.dir / "custom/saves/w"));
}

TEST(DuplicateInstance, FailedCopyLeavesNoHalfInstance) {
  TestApp app(false);
  Instance src = make_with_world(app, "src", "S");
  // This folder is never created, so the copy fails after the command has accepted the source and
  // started its task.
  src.game_dir = (app.dir / "gone").string();
  ASSERT_TRUE(save_instance(folders(*app.state), src));
  Reply r = app.invoke("duplicate_instance", {{"id", "src"}, {"name", "C"}});
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.json.starts_with("\"File error: ")) << r.json;
  auto all = scan_instances(folders(*app.state));
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].id, "src");
  // Counts the raw folder entries as well, because the scan passes over folders without a readable
  // record and would not show a leftover.
  std::size_t count = 0;
  for (const auto& e : fs::directory_iterator(instances_dir(folders(*app.state)))) (void)e, ++count;
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(app.state->task_registry.all().front()->outcome.copy().state, "failed");
}

TEST(DuplicateInstance, GameFolderHoldingTheInstancesDoesNotCopyIntoItself) {
  TestApp app(false);
  Instance src = make_with_world(app, "src", "S");
  // The data folder contains the instances folder, so the copy's destination lies inside the tree
  // being copied. The walk has to leave out the new instance, or it would meet its own output,
  // while the source's record is still copied.
  src.game_dir = app.state->data_dir.string();
  ASSERT_TRUE(save_instance(folders(*app.state), src));
  auto copy = duplicate_worker(folders(*app.state), src, "C");
  ASSERT_TRUE(copy) << copy.error().display();
  fs::path game = instance_dir(folders(*app.state), copy->id) / "minecraft";
  EXPECT_TRUE(fs::exists(game / "instances/src/instance.json"));
  EXPECT_FALSE(fs::exists(game / "instances" / copy->id / "minecraft"));
}

TEST(DuplicateInstance, UnknownSourceStartsNoTask) {
  TestApp app(false);
  EXPECT_EQ(app.invoke("duplicate_instance", {{"id", "nope"}, {"name", "x"}}).json,
            R"("Instance 'nope' was not found or is damaged.")");
  // The source is looked up before a task is registered, so a wrong id leaves no failed task
  // behind.
  EXPECT_TRUE(app.state->task_registry.all().empty());
}

}  // namespace
}  // namespace quarn
