/*
 * Tests the store that keeps each instance as a folder named after its id with an instance.json
 * inside. Saving and loading handle one record and report errors, while the scan walks all
 * folders, passes over what it cannot read and corrects ids that differ from the folder name.
 * Several tests write instance.json by hand, without save_instance, to set up damaged or
 * mismatched records. The others cover the game folder, the view's running flag and the making of
 * new ids and folders.
 */
#include "instances/store.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "commands/contexts.hpp"
#include "platform/fs.hpp"
#include "state/app_state.hpp"
#include "support/test_state.hpp"
#include "util/text.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TestApp;
using testing::write_text;

// The name is copied from i.id because the parameter has already been moved from. An omitted
// played leaves last_played unset, which matters for the order of a scan.
Instance record(std::string id, std::int64_t created, std::optional<std::int64_t> played = {}) {
  Instance i = instance_default();
  i.id = std::move(id);
  i.name = i.id;
  i.created_at = created;
  i.last_played = played;
  return i;
}

std::vector<std::string> ids(const std::vector<Instance>& list) {
  std::vector<std::string> out;
  for (const auto& i : list) out.push_back(i.id);
  return out;
}

TEST(InstanceStore, IdRules) {
  // A colon is refused anywhere, as are both kinds of slash and two dots in a row. Single dots, a
  // leading dot and spaces are fine, as the second list shows.
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "a..b", "C:x", "x:"})
    EXPECT_FALSE(is_valid_instance_id(bad)) << bad;
  // The length is given explicitly, because a plain C string would end at the zero byte and test
  // only "a".
  EXPECT_FALSE(is_valid_instance_id(std::string_view("a\0b", 3)));
  for (const char* good : {"my-pack-0a1b2c", "a.b", ".hidden", "x y"})
    EXPECT_TRUE(is_valid_instance_id(good)) << good;
}

TEST(InstanceStore, LoadReportsInvalidAndMissingOrDamaged) {
  TestApp app(false);
  auto invalid = load_instance(folders(*app.state), "a..b");
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().display(), "Invalid instance id");
  auto missing = load_instance(folders(*app.state), "nope");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "Instance 'nope' was not found or is damaged.");
  // This is well-formed JSON but not a valid record, since name may not be null. It gets the same
  // message as a folder that does not exist.
  write_text(instance_dir(folders(*app.state), "bad") / "instance.json", R"({"name": null})");
  EXPECT_EQ(load_instance(folders(*app.state), "bad").error().display(),
            "Instance 'bad' was not found or is damaged.");
}

TEST(InstanceStore, SaveWritesPrettyFileThatLoadReadsAsStored) {
  TestApp app(false);
  Instance i = record("a", 5);
  i.id = "a";
  ASSERT_TRUE(save_instance(folders(*app.state), i));
  fs::path file = instance_dir(folders(*app.state), "a") / "instance.json";
  EXPECT_EQ(read_text(file), instance_file_text(i));
  // load does not repair a mismatched id; only the scan does.
  Instance other = record("other", 6);
  write_text(file, instance_file_text(other));
  auto loaded = load_instance(folders(*app.state), "a");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->id, "other");
}

TEST(InstanceStore, ScanWithoutFolderIsEmpty) {
  TestApp app(false);
  EXPECT_TRUE(scan_instances(folders(*app.state)).empty());
}

TEST(InstanceStore, ScanSkipsUnreadableAndRepairsIds) {
  TestApp app(false);
  fs::path root = instances_dir(folders(*app.state));
  fs::create_directories(root / "empty");
  write_text(root / "damaged" / "instance.json", "{}}");
  // Both files claim the id "a", which matches neither folder. The folder name wins, so the scan
  // returns b and c and no two instances share an id.
  write_text(root / "b" / "instance.json", instance_file_text(record("a", 10)));
  write_text(root / "c" / "instance.json", instance_file_text(record("a", 10)));
  write_text(root / "stray.txt", "x");

  auto list = scan_instances(folders(*app.state));
  auto got = ids(list);
  // Both records have the same age, so their order depends on the folder listing and is removed by
  // sorting.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"b", "c"}));
  // The repair is written back to the file and changes only the id; the name stays "a". The
  // damaged file is left exactly as it was.
  Instance repaired = record("a", 10);
  repaired.id = "b";
  EXPECT_EQ(read_text(root / "b" / "instance.json"), instance_file_text(repaired));
  EXPECT_EQ(read_text(root / "damaged" / "instance.json"), "{}}");
}

TEST(InstanceStore, ScanOrdersByRecencyAndKeepsListingOrderOnTies) {
  TestApp app(false);
  // The sort key is last_played if set and created_at otherwise, newest first. That gives played
  // 200, new-created 100, the four ties 70 and old-played 50; its creation time of 1 is not used.
  ASSERT_TRUE(save_instance(folders(*app.state), record("old-played", 1, 50)));
  ASSERT_TRUE(save_instance(folders(*app.state), record("new-created", 100)));
  ASSERT_TRUE(save_instance(folders(*app.state), record("played", 1, 200)));
  for (const char* tie : {"t1", "t2", "t3", "t4"})
    ASSERT_TRUE(save_instance(folders(*app.state), record(tie, 70)));

  std::vector<std::string> listing;
  // A directory listing has no fixed order, so the expected order of the ties is read from the
  // same folder at run time. The first letter is enough to pick them out, as none of the other ids
  // starts with t.
  for (const auto& e : fs::directory_iterator(instances_dir(folders(*app.state))))
    if (e.path().filename().string()[0] == 't') listing.push_back(e.path().filename().string());

  auto got = ids(scan_instances(folders(*app.state)));
  std::vector<std::string> expect{"played", "new-created"};
  expect.insert(expect.end(), listing.begin(), listing.end());
  expect.push_back("old-played");
  EXPECT_EQ(got, expect);
}

TEST(InstanceStore, ScanLeavesNonUtf8FolderAlone) {
  TestApp app(false);
  // The byte FF never occurs in UTF-8, so this folder name is not valid text. The folder must be
  // neither listed nor renamed, and its record must not be rewritten with a repaired id.
  fs::path odd = instances_dir(folders(*app.state)) / std::string("bad\xFFname");
  write_text(odd / "instance.json", instance_file_text(record("x", 1)));
  EXPECT_TRUE(scan_instances(folders(*app.state)).empty());
  std::size_t count = 0;
  for (const auto& e : fs::directory_iterator(instances_dir(folders(*app.state)))) (void)e, ++count;
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(read_text(odd / "instance.json"), instance_file_text(record("x", 1)));
}

TEST(InstanceStore, ResolveGameDir) {
  TestApp app(false);
  Instance i = record("a", 1);
  fs::path own = instance_dir(folders(*app.state), "a") / "minecraft";
  EXPECT_EQ(resolve_game_dir(folders(*app.state), i), own);
  // Only blanks count as no custom folder. A real path is used as it stands, so the leading space
  // in the next case is kept.
  i.game_dir = "   ";
  EXPECT_EQ(resolve_game_dir(folders(*app.state), i), own);
  i.game_dir = " /games/x";
  EXPECT_EQ(resolve_game_dir(folders(*app.state), i), fs::path(" /games/x"));
}

TEST(InstanceStore, ViewShowsRunningWhileTheGameIsRegistered) {
  TestApp app(false);
  Instance i = record("a", 1);
  app.state->running_games.add("a", std::make_shared<RunningGame>());
  // The flag is looked up in running_games when the view is made and is not part of the record, so
  // the same record gives a different view after the removal.
  InstanceView v = instance_view(folders(*app.state), app.state->running_games, i);
  EXPECT_TRUE(v.running);
  EXPECT_EQ(v.path, path_text(instance_dir(folders(*app.state), "a")));
  EXPECT_EQ(v.resolved_game_dir, path_text(instance_dir(folders(*app.state), "a") / "minecraft"));
  app.state->running_games.remove("a");
  EXPECT_FALSE(instance_view(folders(*app.state), app.state->running_games, i).running);
}

TEST(InstanceStore, NewIds) {
  struct Case {
    std::string name;
    std::string prefix;
  };
  const Case cases[] = {
      {"My Pack!", "my-pack-"},
      {"!!!", "instance-"},
      {"", "instance-"},
      {"\xC3\x89t\xC3\xA9", "t-"},
      {"\xE2\x84\xAA"
       "elvin",
       "kelvin-"},
      {"\xC4\xB0x", "i-x-"},
      {"--a--b--", "a-b-"},
      {"abcdefghijklmnopqrstuvw x", "abcdefghijklmnopqrstuvw--"},
      {"  Survival 2  ", "survival-2-"},
  };
  for (const auto& c : cases) {
    std::string id = new_instance_id(c.name);
    // Six hex digits follow the prefix. They vary between calls, so only their form is checked.
    EXPECT_EQ(id.size(), c.prefix.size() + 6) << c.name << " -> " << id;
    EXPECT_EQ(id.substr(0, c.prefix.size()), c.prefix) << c.name << " -> " << id;
    EXPECT_TRUE(std::regex_match(id.substr(c.prefix.size()), std::regex("[0-9a-f]{6}"))) << id;
  }
}

// Claiming creates the folder but writes no record, so the caller still has to save one; until
// then a scan passes over it like any empty folder.
TEST(InstanceStore, ClaimedIdHasAFreshFolder) {
  TestApp app(false);
  auto claimed = claim_instance_folder(folders(*app.state), "My Pack");
  ASSERT_TRUE(claimed) << claimed.error().display();
  EXPECT_EQ(claimed->id.substr(0, 8), "my-pack-");
  EXPECT_EQ(claimed->folder, instance_dir(folders(*app.state), claimed->id));
  EXPECT_TRUE(fs::is_directory(claimed->folder));
  EXPECT_TRUE(fs::is_empty(claimed->folder));
}

}  // namespace
}  // namespace quarn
