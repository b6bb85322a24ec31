#include "util/paths.hpp"

#include <gtest/gtest.h>

#include "lib/neighbours.hpp"
#include "state/settings_store.hpp"
#include "support/test_state.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;

TEST(SafeArchivePath, AcceptsRelativeNamesAndRefusesEscapes) {
  const fs::path base = "/base";
  struct Case {
    const char* name;
    const char* joined;  // nullptr: refused
    const char* error;
  } cases[] = {
      {"mods/a.jar", "/base/mods/a.jar", nullptr},
      {"./a.txt", "/base/./a.txt", nullptr},
      {"a\\b.txt", "/base/a/b.txt", nullptr},
      {"a/../b", nullptr, "Refusing unsafe path in archive: a/../b"},
      {"../b", nullptr, "Refusing unsafe path in archive: ../b"},
      {"/b", nullptr, "Refusing unsafe path in archive: /b"},
      {"\\b", nullptr, "Refusing unsafe path in archive: \\b"},
      {"C:b", nullptr, "Refusing unsafe path in archive: C:b"},
      {"x/C:b", nullptr, "Refusing unsafe path in archive: x/C:b"},
      {"C:\\b", nullptr, "Refusing absolute path in archive: C:\\b"},
      {"\\\\server\\share\\x", nullptr, "Refusing absolute path in archive: \\\\server\\share\\x"},
  };
  for (const auto& c : cases) {
    auto r = safe_archive_path(base, c.name);
    if (c.joined) {
      ASSERT_TRUE(r) << c.name;
      EXPECT_EQ(r->string(), c.joined);
    } else {
      ASSERT_FALSE(r) << c.name;
      EXPECT_EQ(r.error().display(), c.error);
    }
  }
  EXPECT_FALSE(safe_archive_path(base, std::string_view("a\0b", 3)));
}

TEST(PathStartsWith, ComparesWholeComponents) {
  EXPECT_TRUE(path_starts_with("/games/mc", "/games"));
  EXPECT_TRUE(path_starts_with("/games", "/games"));
  EXPECT_TRUE(path_starts_with("/games", "/games/"));
  EXPECT_FALSE(path_starts_with("/games2", "/games"));
  EXPECT_FALSE(path_starts_with("/gam", "/games"));
}

class PathAllowed : public ::testing::Test {
 protected:
  void SetUp() override {
    neighbours().instance_game_dirs = [this](const AppState&) { return game_dirs; };
  }
  void TearDown() override { neighbours().instance_game_dirs = nullptr; }
  testing::TestApp t{false};
  std::vector<std::string> game_dirs;
};

TEST_F(PathAllowed, OwnFoldersOnlyAndExistingPathsOnly) {
  const auto data = t.state->data_dir;
  testing::write_text(data / "cache" / "x.txt", "x");
  EXPECT_TRUE(is_path_allowed(*t.state, data));
  EXPECT_TRUE(is_path_allowed(*t.state, data / "cache" / "x.txt"));
  EXPECT_FALSE(is_path_allowed(*t.state, data / "missing.txt"));
  fs::create_directories(t.dir / "data2");
  EXPECT_FALSE(is_path_allowed(*t.state, t.dir / "data2"));  // sibling with the root's name as prefix
  EXPECT_FALSE(is_path_allowed(*t.state, t.dir.path()));
}

TEST_F(PathAllowed, LinksAreJudgedByWhereTheyLead) {
  const auto outside = t.dir / "outside";
  fs::create_directories(outside);
  fs::create_directory_symlink(outside, t.state->data_dir / "link");
  EXPECT_FALSE(is_path_allowed(*t.state, t.state->data_dir / "link"));
}

TEST_F(PathAllowed, GameDataFolderAndInstanceFoldersCount) {
  const auto games = t.dir / "games";
  const auto own = t.dir / "own";
  fs::create_directories(games / "instances");
  fs::create_directories(own / "saves");
  t.state->settings.game_data_dir = "  " + games.string() + "  ";
  game_dirs = {own.string(), "   ", "relative"};
  fs::create_directories(fs::current_path() / "relative");
  EXPECT_TRUE(is_path_allowed(*t.state, games / "instances"));
  EXPECT_TRUE(is_path_allowed(*t.state, own / "saves"));
  // A relative root would resolve against the working folder: never trusted.
  EXPECT_FALSE(is_path_allowed(*t.state, fs::current_path() / "relative"));
  fs::remove(fs::current_path() / "relative");
}

}  // namespace
}  // namespace quarn
