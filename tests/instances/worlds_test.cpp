/*
 * Checks how worlds and PNG screenshots are found and ordered, using real files in a temporary
 * data folder. The world tests save an instance, ask resolve_game_dir where its game folder lies,
 * write level.dat files under saves and then set their modification times, from which order and
 * last-played time are taken. The screenshot test needs no instance and works on a plain folder.
 */
#include "instances/worlds.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "commands/contexts.hpp"
#include "instances/store.hpp"
#include "platform/fs.hpp"
#include "state/app_state.hpp"
#include "support/file_stamps.hpp"
#include "support/test_state.hpp"
#include "util/text.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::set_mtime;
using testing::TestApp;
using testing::write_text;

Instance saved(TestApp& app, const std::string& id) {
  Instance i = instance_default();
  i.id = id;
  i.name = "Name of " + id;
  EXPECT_TRUE(save_instance(folders(*app.state), i));
  return i;
}

TEST(Worlds, ListsFoldersWithLevelDatNewestFirst) {
  TestApp app(false);
  Instance i = saved(app, "a");
  fs::path saves = resolve_game_dir(folders(*app.state), i) / "saves";
  write_text(saves / "old/level.dat", "x");
  write_text(saves / "old/icon.png", "png");
  // One second plus 999,900,000 ns is 1999.9 ms, and 1999 is expected below: the fraction is cut
  // off, not rounded up.
  set_mtime(saves / "old/level.dat", 1, 999900000);
  write_text(saves / "new/level.dat", "x");
  set_mtime(saves / "new/level.dat", 2000);
  write_text(saves / "ancient/level.dat", "x");
  // A stamp before 1970 must be reported as 0, not as a negative time.
  set_mtime(saves / "ancient/level.dat", -100);
  // Neither a folder without level.dat nor a loose file in saves counts as a world, so three are
  // left.
  fs::create_directories(saves / "half-copied");
  write_text(saves / "stray.txt", "x");

  auto worlds = instance_worlds(folders(*app.state), i);
  ASSERT_EQ(worlds.size(), 3u);
  EXPECT_EQ(worlds[0].folder, "new");
  EXPECT_EQ(worlds[0].last_played, 2000000);
  EXPECT_EQ(worlds[1].folder, "old");
  EXPECT_EQ(worlds[1].last_played, 1999);
  EXPECT_EQ(worlds[1].icon, path_text(saves / "old/icon.png"));
  EXPECT_EQ(worlds[2].last_played, 0);
  EXPECT_EQ(worlds[0].instance_id, "a");
  EXPECT_EQ(worlds[0].instance_name, "Name of a");
  EXPECT_EQ(worlds[0].path, path_text(saves / "new"));

  EXPECT_EQ(json::text_of(std::vector{worlds[0]}),
            R"([{"instanceId":"a","instanceName":"Name of a","folder":"new","lastPlayed":2000000,)"
            R"("icon":null,"path":")" +
                path_text(saves / "new") + R"("}])");
}

TEST(Worlds, NoSavesFolderGivesNothing) {
  TestApp app(false);
  EXPECT_TRUE(instance_worlds(folders(*app.state), saved(app, "a")).empty());
}

TEST(Worlds, IterationGoesInstanceByInstance) {
  TestApp app(false);
  Instance a = saved(app, "a");
  Instance b = saved(app, "b");
  // The times interleave on purpose: b1 at 20 falls between a2 at 30 and a1 at 10. One list merged
  // by time would give a2, b1, a1, whereas the iteration must finish the first instance before it
  // starts the second.
  for (const auto& [inst, world, t] : {std::tuple{a, "a1", 10}, {a, "a2", 30}, {b, "b1", 20}}) {
    fs::path level = resolve_game_dir(folders(*app.state), inst) / "saves" / world / "level.dat";
    write_text(level, "x");
    set_mtime(level, t);
  }
  WorldIteration it(folders(*app.state), {a, b});
  std::vector<std::string> order;
  while (auto w = it.next()) order.push_back(w->folder);
  EXPECT_EQ(order, (std::vector<std::string>{"a2", "a1", "b1"}));
}

TEST(Screenshots, PngRuleAndNewestListedLastOnTies) {
  EXPECT_TRUE(has_png_extension("SHOT.PNG"));
  EXPECT_TRUE(has_png_extension("a.pNg"));
  // A name that is nothing but the extension has no stem, so it is refused.
  EXPECT_FALSE(has_png_extension(".png"));
  EXPECT_FALSE(has_png_extension("shot.png.bak"));
  EXPECT_FALSE(has_png_extension("png"));
  EXPECT_FALSE(has_png_extension("a.pngg"));

  TestApp app(false);
  fs::path dir = app.dir / "shots";
  write_text(dir / "a.PNG", "x");
  write_text(dir / "b.png", "x");
  // A folder with a matching name is listed too, which makes three entries: the rule goes by the
  // name alone.
  fs::create_directories(dir / "old.png");
  write_text(dir / "note.txt", "x");
  set_mtime(dir / "a.PNG", 100);
  set_mtime(dir / "b.png", 100);
  set_mtime(dir / "old.png", 50);
  auto all = png_entries(dir);
  ASSERT_EQ(all.size(), 3u);
  fs::path last_listed;
  // The order in which a folder lists its files is not fixed, so the expected winner is worked out
  // from the listing itself: the last entry stamped 100 s, which is 100,000,000,000 ns. On a tie,
  // find_newest_png must let the later entry win.
  for (const auto& c : all)
    if (c.time == 100'000'000'000) last_listed = c.path;
  EXPECT_EQ(find_newest_png(dir)->path, last_listed);
  sort_screenshots_newest_first(all);
  EXPECT_EQ(all.back().path, dir / "old.png");
  EXPECT_FALSE(find_newest_png(app.dir / "missing"));
}

}  // namespace
}  // namespace quarn
