#include <gtest/gtest.h>

#include "commands/contexts.hpp"
#include "state/settings_store.hpp"
#include "support/test_state.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using json::Value;

Value settings_json(const Settings& s) {
  return Value::parse(json::text_of(s));
}

class SettingsCommands : public ::testing::Test {
 protected:
  testing::TestApp t{false};
  fs::path file() const { return t.state->data_dir / "settings.json"; }
  Value saved(const Value& settings) {
    Reply r = t.invoke("save_settings", {{"settings", settings}});
    EXPECT_TRUE(r.ok) << r.json;
    return r.ok ? Value::parse(r.json) : Value();
  }
  std::string save_error(const Value& settings) {
    Reply r = t.invoke("save_settings", {{"settings", settings}});
    EXPECT_FALSE(r.ok);
    return Value::parse(r.json).get<std::string>();
  }
};

TEST_F(SettingsCommands, SaveAppliesRangeRulesEverywhere) {
  Value s = settings_json(default_settings());
  s["blur"] = 100;
  EXPECT_EQ(saved(s)["blur"], 60);
  EXPECT_EQ(Value::parse(t.invoke("get_settings").json)["blur"], 60);
  EXPECT_EQ(Value::parse(testing::read_text(file()))["blur"], 60);
  EXPECT_TRUE(t.shell->events_named("settings://changed").empty());
}

TEST_F(SettingsCommands, SaveRejectsBadRecordsWholeAndStoresNothing) {
  Value s = settings_json(default_settings());
  s["blur"] = 28.0;
  EXPECT_NE(save_error(s).find("invalid args `settings` for command `save_settings`: "),
            std::string::npos);
  EXPECT_FALSE(save_error(Value::parse(R"(["light","auto","x"])")).empty());
  EXPECT_FALSE(save_error("dark").empty());
  EXPECT_FALSE(save_error(nullptr).empty());
  EXPECT_FALSE(fs::exists(file()));

  Value one = saved(Value::parse(R"(["light"])"));
  EXPECT_EQ(one["theme"], "light");
  EXPECT_EQ(one["blur"], 28);
}

TEST_F(SettingsCommands, GameDataFolderIsProbedAndGranted) {
  const fs::path games = t.dir / "games";
  Value s = settings_json(default_settings());
  s["gameDataDir"] = "  " + games.string() + "  ";
  saved(s);
  EXPECT_TRUE(fs::is_directory(games));
  EXPECT_FALSE(fs::exists(games / ".quarn-write-test"));
  auto granted = t.shell->granted();
  EXPECT_NE(std::find(granted.begin(), granted.end(), games), granted.end());

  // The same folder again: probed, not granted anew.
  t.shell->clear();
  saved(s);
  EXPECT_TRUE(t.shell->granted().empty());

  // Back to no folder: counts as a change.
  s["gameDataDir"] = nullptr;
  saved(s);
  EXPECT_FALSE(t.shell->granted().empty());
}

TEST_F(SettingsCommands, UnwritableGameDataFolderIsRefused) {
  testing::write_text(t.dir / "plain-file", "x");
  Value s = settings_json(default_settings());
  s["gameDataDir"] = (t.dir / "plain-file" / "games").string();
  EXPECT_EQ(save_error(s).rfind("Quarn can't write to that folder: ", 0), 0u);
  EXPECT_FALSE(clone_settings(folders(*t.state)).game_data_dir);
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(SettingsCommands, GameDataFolderMustBeAFullPathAndNotTheRoot) {
  t.shell->clear();
  Value s = settings_json(default_settings());
  for (const char* dir : {"rel-data", " ./rel-data ", "/", "  /  ", "//", "/tmp/.."}) {
    s["gameDataDir"] = dir;
    EXPECT_EQ(save_error(s), "The game data folder must be a full path, not the root of the disk.")
        << dir;
  }
  EXPECT_FALSE(fs::exists("rel-data"));
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_TRUE(t.shell->granted().empty());

  // A blank folder still means the data folder.
  s["gameDataDir"] = "  ";
  saved(s);
  EXPECT_EQ(game_data_dir(folders(*t.state)), t.state->data_dir);
}

TEST_F(SettingsCommands, ResetKeepsIdentityFields) {
  Settings held = clone_settings(folders(*t.state));
  held.theme = "light";
  held.blur = 5;
  held.game_data_dir = (t.dir / "g").string();
  held.msa_client_id = "client";
  held.active_account = "acc";
  held.selected_instance = "inst";
  held.onboarded = false;
  ASSERT_TRUE(store_settings(folders(*t.state), held));
  Reply r = t.invoke("reset_settings");
  ASSERT_TRUE(r.ok) << r.json;
  Value v = Value::parse(r.json);
  EXPECT_EQ(v["theme"], "dark");
  EXPECT_EQ(v["blur"], 28);
  EXPECT_EQ(v["gameDataDir"], held.game_data_dir.value());
  EXPECT_EQ(v["msaClientId"], "client");
  EXPECT_EQ(v["activeAccount"], "acc");
  EXPECT_EQ(v["selectedInstance"], "inst");
  EXPECT_EQ(v["onboarded"], true);
  EXPECT_TRUE(t.shell->events_named("settings://changed").empty());
}

TEST_F(SettingsCommands, FailedStoreKeepsTheHeldRecord) {
  fs::create_directories(file());  // settings.json can't be replaced
  Value s = settings_json(default_settings());
  s["theme"] = "light";
  EXPECT_EQ(save_error(s).rfind("File error: ", 0), 0u);
  Reply reset = t.invoke("reset_settings");
  EXPECT_FALSE(reset.ok);
  EXPECT_EQ(Value::parse(t.invoke("get_settings").json)["theme"], "dark");
}

}  // namespace
}  // namespace quarn
