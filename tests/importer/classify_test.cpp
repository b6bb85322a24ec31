// A folder the player picks, told apart by the first launcher's marker in
// it, and a profile folder of the Modrinth App found through its database.

#include "importer/classify.hpp"

#include <gtest/gtest.h>

#include "support/launcher_fixtures.hpp"
#include "support/reader_folders.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using namespace testing;

TEST(FolderClassification, TheFirstMarkerThereDecides) {
  CaseFolders f;
  const std::string mmc = mmc_pack(R"({"uid":"net.minecraft","version":"1.20.1"})");
  const struct {
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> sources;
  } cases[] = {
      {{{"mmc-pack.json", mmc}, {"launcher_profiles.json", R"({"profiles":{"a":{}}})"}},
       {"MultiMC / Prism"}},
      {{{"minecraftinstance.json", "{"}, {"saves/", ""}}, {}},
      {{{"instance.json", R"({"game_configuration":{}})"}}, {"GDLauncher"}},
      {{{"instance.json", R"({})"}, {"config.json", R"({"loader":{}})"}}, {"GDLauncher"}},
      {{{"instance.json", R"({})"}, {"profile.json", R"({})"}}, {"Modrinth App"}},
      {{{"instance.json", R"({})"}, {"launcher_profiles.json", R"({"profiles":{"a":{},"b":{}}})"}},
       {"Minecraft Launcher", "Minecraft Launcher"}},
      {{{"launcher_profiles.json", "broken"}, {"saves/", ""}}, {}},
      {{{"saves/", ""}}, {"Minecraft folder"}},
      {{{"options.txt", ""}}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> sources;
    for (const auto& found : read_external_folder(f.make(c.files))) sources.push_back(found.source);
    EXPECT_EQ(sources, c.sources) << f.made;
  }
}

TEST(FolderClassification, AProfileFolderOfTheModrinthAppIsPickedOutOfItsDatabase) {
  TempDir home;
  const LauncherHome h = lay_out_launcher_home(home.path());
  // No profile.json of its own: the database names it.
  fs::remove(h.modrinth / "profiles/plain-profile/profile.json");
  auto found = read_external_folder(h.modrinth / "profiles/plain-profile");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "Plain Profile");
  // Neither in the database nor with a profile.json: a plain game folder
  // when it has worlds.
  write_text(h.modrinth / "profiles/extra/saves/W/level.dat", "w");
  found = read_external_folder(h.modrinth / "profiles/extra");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].source, "Minecraft folder");
  // "Profiles" is not "profiles".
  write_text(home / "Other/Profiles/p/saves/W/level.dat", "w");
  write_text(home / "Other/app.db", "not a database");
  found = read_external_folder(home / "Other/Profiles/p");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].source, "Minecraft folder");
}

}  // namespace
}  // namespace quarn
