// Instances still being built: unlisted until finished, and what builds a
// killed run left removed at the next start, but never one at work.

#include "instances/unfinished.hpp"

#include <gtest/gtest.h>

#include "commands/contexts.hpp"
#include "instances/create.hpp"
#include "instances/store.hpp"
#include "support/file_stamps.hpp"
#include "support/test_state.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::TestApp;
using testing::write_text;

std::vector<std::string> listed(AppState& state) {
  std::vector<std::string> out;
  for (const Instance& i : scan_instances(folders(state))) out.push_back(i.id);
  return out;
}

CreateInstance request(const std::string& name) {
  CreateInstance r;
  r.name = name;
  r.game_version = "1.20.1";
  r.loader = "vanilla";
  return r;
}

TEST(UnfinishedInstances, AreLoadedByTheirBuilderButListedOnlyOnceFinished) {
  TestApp app(false);
  auto created = create_unfinished_instance(folders(*app.state), request("Pack"));
  ASSERT_TRUE(created) << created.error().display();
  ASSERT_TRUE(created->unfinished);
  const std::string id = created->instance.id;
  EXPECT_TRUE(fs::exists(created->folder / "instance.json"));
  EXPECT_TRUE(is_unfinished(created->folder));
  EXPECT_EQ(listed(*app.state), std::vector<std::string>{});
  EXPECT_TRUE(load_instance(folders(*app.state), id))
      << "the builder saves and reads it as it goes";

  ASSERT_TRUE(created->unfinished->finish());
  EXPECT_FALSE(is_unfinished(created->folder));
  EXPECT_EQ(listed(*app.state), std::vector<std::string>{id});
  EXPECT_FALSE(fs::exists(created->folder / kUnfinishedMark));

  // A plain creation is whole at once and has no mark.
  auto plain = create_instance_claimed(folders(*app.state), request("Plain"));
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->unfinished);
  EXPECT_EQ(listed(*app.state).size(), 2u);
}

// The one owner of a half-built instance: dropped unfinished (an early
// return of its build), its folder goes with everything in it; finished,
// the folder is an instance and stays; moved, only the last owner counts.
TEST(UnfinishedInstances, TheOwnerRemovesTheFolderUnlessTheBuildFinished) {
  TestApp app(false);
  fs::path dropped, finished;
  {
    auto created = create_unfinished_instance(folders(*app.state), request("Dropped"));
    ASSERT_TRUE(created) << created.error().display();
    dropped = created->folder;
    write_text(dropped / "minecraft/mods/a.jar", "half");
    CreatedInstance moved = std::move(*created);
    EXPECT_TRUE(fs::exists(dropped / "minecraft/mods/a.jar"));
  }
  EXPECT_FALSE(fs::exists(dropped));
  {
    auto created = create_unfinished_instance(folders(*app.state), request("Finished"));
    ASSERT_TRUE(created);
    finished = created->folder;
    ASSERT_TRUE(created->unfinished->finish());
  }
  EXPECT_TRUE(fs::exists(finished / "instance.json"));
  EXPECT_EQ(listed(*app.state), std::vector<std::string>{finished.filename().string()});
}

TEST(UnfinishedInstances, TheSweepRemovesOnlyWhatKilledBuildsLeft) {
  TestApp app(false);
  const fs::path instances = instances_dir(folders(*app.state));
  auto build = [&](const std::string& name) {
    auto created = create_unfinished_instance(folders(*app.state), request(name));
    EXPECT_TRUE(created) << created.error().display();
    write_text(created->folder / "minecraft/mods/a.jar", "half");
    return std::move(*created);
  };
  auto age = [](const fs::path& p) { ASSERT_TRUE(testing::age_file(p)); };

  // What a build whose run was killed leaves: its mark, which nobody holds.
  auto killed_build = [&](const std::string& id) {
    const fs::path folder = instances / id;
    write_text(folder / "instance.json", "{}");
    write_text(folder / "minecraft/mods/a.jar", "half");
    write_text(folder / kUnfinishedMark, "");
    return folder;
  };
  const fs::path killed = killed_build("killed-000000");
  age(killed / kUnfinishedMark);
  // A build still at work in another copy of the program, begun long ago.
  CreatedInstance at_work = build("At work");
  age(at_work.folder / kUnfinishedMark);
  // A killed build begun after this start (by a copy started since).
  const fs::path young = killed_build("young-000000");
  // A whole instance, old; an old folder a claim left empty; an old folder
  // without a record that holds something (the player's, whatever it is).
  CreatedInstance whole = build("Whole");
  ASSERT_TRUE(whole.unfinished->finish());
  age(whole.folder);
  fs::create_directories(instances / "empty-000000");
  age(instances / "empty-000000");
  write_text(instances / "worlds-kept/minecraft/saves/w/level.dat", "w");
  age(instances / "worlds-kept");

  // The young one was marked just now, after this cut-off.
  const auto before = std::chrono::system_clock::now() - std::chrono::seconds(30);
  remove_unfinished_instances(instances, before);

  EXPECT_FALSE(fs::exists(killed));
  EXPECT_FALSE(fs::exists(instances / "empty-000000"));
  EXPECT_TRUE(fs::exists(at_work.folder / "minecraft/mods/a.jar"));
  EXPECT_TRUE(fs::exists(young / "minecraft/mods/a.jar"));
  EXPECT_TRUE(fs::exists(whole.folder / "instance.json"));
  EXPECT_TRUE(fs::exists(instances / "worlds-kept/minecraft/saves/w/level.dat"));
  EXPECT_EQ(listed(*app.state), std::vector<std::string>{whole.instance.id});
}

}  // namespace
}  // namespace quarn
