// Skin adds under kill -9: quarn-invoke adds skins to the library over and
// over and is killed at a random moment of that stream. An add writes its
// picture, then its row: a kill between the two, or inside either write,
// leaves a picture no row names or a temporary of ours. The next start must
// remove those, and only those: every row keeps its picture.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <random>
#include <set>

#include "platform/temporaries.hpp"
#include "skins/skin_index.hpp"
#include "support/file_stamps.hpp"
#include "support/invoke_runner.hpp"
#include "support/invoke_session.hpp"
#include "support/temp_dir.hpp"
#include "support/test_png.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::InvokeSession;
using testing::TempDir;

constexpr int kKills = 40;
// Each add takes a few milliseconds (a flushed picture, a flushed row): the
// kills fall among the first few dozen.
constexpr int kLatestKillMicros = 30'000;

struct SkinsFolder {
  std::set<std::string> pictures;     // ids with a picture
  std::set<std::string> temporaries;  // names of ours
};

SkinsFolder look_into(const fs::path& skins) {
  SkinsFolder out;
  std::error_code ec;
  for (fs::directory_iterator it(skins, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename();
    if (name.starts_with(".") && name.ends_with(".tmp"))
      out.temporaries.insert(name);
    else if (name.ends_with(".png"))
      out.pictures.insert(name.substr(0, name.size() - 4));
  }
  return out;
}

std::set<std::string> rows(const fs::path& data) {
  std::set<std::string> out;
  for (const SavedSkin& s : load_skin_index(data)) out.insert(s.id);
  return out;
}

TEST(SkinAddKills, TheNextStartLeavesEveryRowWithItsPictureAndNothingElse) {
  TempDir home;
  const std::vector<std::string> args{"--credentials", "memory"};
  const std::vector<std::string> env{"XDG_DATA_HOME=" + home.path().string()};
  const fs::path data = home / "app.quarn.launcher";
  const fs::path picture = home / "skin.png";
  testing::write_text(picture, testing::skin_png(0x3366ccff, 0xffcc99ff));

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(fmt::format("seed {}", seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delay(0, kLatestKillMicros);
  int left_behind = 0;  // rounds whose kill left something of ours
  for (int round = 0; round < kKills; ++round) {
    {
      InvokeSession run(args, env);
      int id = 0;
      testing::stream_until_killed(run, "list_skins", std::chrono::microseconds(delay(rng)), [&] {
        run.send(++id, "import_skin",
                 {{"path", picture.string()},
                  {"name", fmt::format("Skin {}", id)},
                  {"model", "classic"}});
      });
    }
    const SkinsFolder now = look_into(data / "skins");
    const std::set<std::string> listed = rows(data);
    for (const std::string& id : listed) ASSERT_TRUE(now.pictures.contains(id)) << id;
    if (!now.temporaries.empty() || now.pictures.size() > listed.size()) ++left_behind;
  }

  auto start = testing::run_invoke("", args, env);
  ASSERT_EQ(start.exit_code, 0) << start.err;
  const SkinsFolder after = look_into(data / "skins");
  EXPECT_EQ(after.temporaries, std::set<std::string>{});
  EXPECT_EQ(after.pictures, rows(data));
  EXPECT_FALSE(after.pictures.empty());
  std::cout << fmt::format("{} kills, {} left a picture without a row or a temporary\n", kKills,
                           left_behind);
}

// A picture no readable row names goes; while the index can't be read, or
// a copy of an unreadable one was kept aside, any picture may be one of its
// rows, and every one stays.
TEST(SkinAddKills, PicturesStayWhileTheirRowsMayLieInAnIndexThatCantBeRead) {
  TempDir data;
  const fs::path skins = data / "skins";
  const std::string listed(32, 'a'), unlisted(32, 'b');
  for (const std::string& id : {listed, unlisted}) {
    testing::write_text(skins / (id + ".png"), "picture");
    ASSERT_TRUE(testing::age_file(skins / (id + ".png")));
  }
  testing::write_text(skins / "notes.png", "the player's");
  ASSERT_TRUE(testing::age_file(skins / "notes.png"));
  const std::string index =
      fmt::format(R"([{{"id": "{}", "name": "A", "model": "classic", "addedAt": 1}}])", listed);

  testing::write_text(skins / "index.json", "[{");
  EXPECT_EQ(remove_unlisted_skin_pictures(data.path(), file_clock_now()), 0u);
  testing::write_text(skins / "index.json", index);
  testing::write_text(skins / "index.json.corrupt-1700000000000", "[{");
  EXPECT_EQ(remove_unlisted_skin_pictures(data.path(), file_clock_now()), 0u);
  fs::remove(skins / "index.json.corrupt-1700000000000");
  EXPECT_EQ(remove_unlisted_skin_pictures(data.path(), file_clock_now()), 1u);
  EXPECT_TRUE(fs::exists(skins / (listed + ".png")));
  EXPECT_FALSE(fs::exists(skins / (unlisted + ".png")));
  EXPECT_TRUE(fs::exists(skins / "notes.png"));
}

}  // namespace
}  // namespace quarn
