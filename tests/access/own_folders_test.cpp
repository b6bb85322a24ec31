#include "access/own_folders.hpp"

#include <gtest/gtest.h>

#include "commands/contexts.hpp"
#include "instances/store.hpp"
#include "support/test_state.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;

class PathAllowed : public ::testing::Test {
 protected:
  // An instance whose own game folder is `game_dir` as stored.
  void instance_with_game_dir(const std::string& id, const std::string& game_dir) {
    Instance i = instance_default();
    i.id = id;
    i.game_dir = game_dir;
    ASSERT_TRUE(save_instance(folders(*t.state), i));
  }
  testing::TestApp t{false};
};

TEST_F(PathAllowed, OwnFoldersOnlyAndExistingPathsOnly) {
  const auto data = t.state->data_dir;
  testing::write_text(data / "cache" / "x.txt", "x");
  EXPECT_TRUE(is_path_allowed(folders(*t.state), data));
  EXPECT_TRUE(is_path_allowed(folders(*t.state), data / "cache" / "x.txt"));
  EXPECT_FALSE(is_path_allowed(folders(*t.state), data / "missing.txt"));
  fs::create_directories(t.dir / "data2");
  EXPECT_FALSE(is_path_allowed(folders(*t.state),
                               t.dir / "data2"));  // sibling with the root's name as prefix
  EXPECT_FALSE(is_path_allowed(folders(*t.state), t.dir.path()));
}

TEST_F(PathAllowed, LinksAreJudgedByWhereTheyLead) {
  const auto outside = t.dir / "outside";
  fs::create_directories(outside);
  fs::create_directory_symlink(outside, t.state->data_dir / "link");
  EXPECT_FALSE(is_path_allowed(folders(*t.state), t.state->data_dir / "link"));
}

TEST_F(PathAllowed, GameDataFolderAndInstanceFoldersCount) {
  const auto games = t.dir / "games";
  const auto own = t.dir / "own";
  fs::create_directories(games / "instances");
  fs::create_directories(own / "saves");
  t.change_settings([&](Settings& s) { s.game_data_dir = "  " + games.string() + "  "; });
  instance_with_game_dir("a", own.string());
  instance_with_game_dir("b", "   ");
  // Named as the test's own folder is, so no other test run at the same
  // time in the same working folder shares it.
  const std::string relative = t.dir.path().filename().string();
  instance_with_game_dir("c", relative);
  fs::create_directories(fs::current_path() / relative);
  EXPECT_TRUE(is_path_allowed(folders(*t.state), games / "instances"));
  EXPECT_TRUE(is_path_allowed(folders(*t.state), own / "saves"));
  // A relative root would resolve against the working folder: never trusted.
  EXPECT_FALSE(is_path_allowed(folders(*t.state), fs::current_path() / relative));
  fs::remove(fs::current_path() / relative);
}

}  // namespace
}  // namespace quarn
