// trash.json as read and written, and move_to_trash.

#include "content/trash.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "commands/contexts.hpp"
#include "content/content_files.hpp"
#include "content/content_index.hpp"
#include "content/content_lock.hpp"
#include "instances/store.hpp"
#include "support/test_state.hpp"
#include "util/clock.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TestApp;
using testing::write_text;

// Returns the contents, not the names, of the copies kept aside, as only the start of their names
// is known here. The folder is read in no set order, so comparing the result with a list is sound
// for one copy at most.
std::vector<std::string> corrupt_copies(const fs::path& file) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(file.parent_path()))
    if (e.path().filename().string().starts_with(file.filename().string() + ".corrupt-"))
      out.push_back(read_text(e.path()));
  return out;
}

// Calls the trash functions directly, without the runner. The instance is saved to disk because
// restore_trash, empty_trash and remove_content are given only its id.
struct TrashFixture : ::testing::Test {
  TestApp app{false};
  Instance inst;
  fs::path game;
  void SetUp() override {
    inst = instance_default();
    inst.id = "inst";
    ASSERT_TRUE(save_instance(folders(*app.state), inst));
    game = resolve_game_dir(folders(*app.state), inst);
  }
  AppState& state() { return *app.state; }
  ContentLocks& locks() { return *app.state->content_locks; }
  fs::path list_file() { return trash_file(folders(state()), inst.id); }
};

TEST_F(TrashFixture, ListIsWrittenPrettyNewestFirstAndReadBack) {
  ASSERT_TRUE(write_trash(folders(state()), inst.id, {}));
  // An empty list is still written as a file, with no line end after the brackets.
  EXPECT_EQ(read_text(list_file()), "[]");

  ContentEntry e;
  e.title = "Sodium";
  e.project_type = "mod";
  // The removal times are 3 and 1, so this one is the newer and is passed first.
  TrashItem with{"2_b.jar", "mods/b.jar", "Sodium", 3, e, true};
  TrashItem without{"1_a.zip", "resourcepacks/a.zip", "a.zip", 1, std::nullopt, false};
  // Both files have to exist, since read_trash leaves out a row whose file isn't in the trash
  // folder.
  write_text(trash_dir(folders(state()), inst.id) / with.trash_name, "b");
  write_text(trash_dir(folders(state()), inst.id) / without.trash_name, "a");
  ASSERT_TRUE(write_trash(folders(state()), inst.id, {with, without}));
  const std::string text = read_text(list_file());
  // The order of the keys and the two-space indent are part of the format. A field without a value
  // is written as null, not left out.
  EXPECT_TRUE(
      text.starts_with("[\n  {\n    \"trashName\": \"2_b.jar\",\n    \"key\": \"mods/b.jar\",\n"
                       "    \"title\": \"Sodium\",\n    \"removedAt\": 3,\n    \"entry\": {\n"
                       "      \"projectId\": null,"))
      << text;
  EXPECT_NE(text.find("\"entry\": null,\n    \"wasEnabled\": false\n  }\n]"), std::string::npos)
      << text;
  EXPECT_EQ(read_trash(folders(state()), inst.id), (std::vector<TrashItem>{with, without}));
}

TEST_F(TrashFixture, AnyBadItemMakesTheWholeListUnreadable) {
  // Left without its closing brace so that the next text can add a key to it.
  const std::string good =
      R"({"trashName":"1_a.jar","key":"mods/a.jar","title":"a","removedAt":1,"wasEnabled":true)";
  write_text(trash_dir(folders(state()), inst.id) / "1_a.jar", "a");
  write_text(list_file(), "[" + good + R"(,"unknown":[1]}])");
  auto read = read_trash(folders(state()), inst.id);
  ASSERT_EQ(read.size(), 1u) << "unknown keys are ignored, a missing entry is null";
  EXPECT_FALSE(read[0].entry);

  // In turn: no trashName, no wasEnabled, a time given as text, a key given twice, an object in
  // place of the list, and a text cut short. The file 1_a.jar is there from above, so a
  // well-formed row for it would have been listed.
  const char* bad[] = {
      R"([{"key":"mods/a.jar","title":"a","removedAt":1,"wasEnabled":true}])",
      R"([{"trashName":"1_a.jar","key":"mods/a.jar","title":"a","removedAt":1}])",
      R"([{"trashName":"1_a.jar","key":"mods/a.jar","title":"a","removedAt":"1","wasEnabled":true}])",
      R"([{"trashName":"1_a.jar","trashName":"2_a.jar","key":"mods/a.jar","title":"a","removedAt":1,"wasEnabled":true}])",
      R"({"trashName":"1_a.jar"})",
      "[",
  };
  for (const char* text : bad) {
    write_text(list_file(), std::string(text));
    EXPECT_TRUE(read_trash(folders(state()), inst.id).empty()) << text;
  }
}

// A removal killed after its row and before its move leaves the file in its
// folder and a row naming a trash file that isn't there.
TEST_F(TrashFixture, ARowWhoseFileNeverReachedTheTrashIsNotListed) {
  write_text(game / "mods/a.jar", "a");
  ASSERT_TRUE(move_to_trash(folders(state()), locks(), inst, "mods/a.jar"));
  const TrashItem moved = read_trash(folders(state()), inst.id).at(0);
  // Its time, 5, and its trash file are made up. Only the row is written, while b.jar itself stays
  // in mods.
  TrashItem left{"5_b.jar", "mods/b.jar", "b.jar", 5, std::nullopt, true};
  write_text(game / "mods/b.jar", "b");
  ASSERT_TRUE(write_trash(folders(state()), inst.id, {left, moved}));
  // write_trash stores the rows as given; the one without a file is dropped when the list is read.
  EXPECT_EQ(read_trash(folders(state()), inst.id), std::vector<TrashItem>{moved});

  // The next removal writes the list without it; the file is where it was.
  write_text(game / "mods/c.jar", "c");
  ASSERT_TRUE(move_to_trash(folders(state()), locks(), inst, "mods/c.jar"));
  // The raw text is searched because read_trash would hide the row even if it were still in the
  // list.
  EXPECT_EQ(read_text(list_file()).find("5_b.jar"), std::string::npos);
  EXPECT_EQ(read_trash(folders(state()), inst.id).size(), 2u);
  EXPECT_EQ(read_text(game / "mods/b.jar"), "b");
}

TEST_F(TrashFixture, ADamagedListIsKeptAsideOnceBeforeItIsReplaced) {
  write_text(list_file(), "[{\"trashName\": 1");
  EXPECT_TRUE(read_trash(folders(state()), inst.id).empty());
  EXPECT_TRUE(corrupt_copies(list_file()).empty()) << "reading alone keeps nothing aside";

  // The first write finds a list it can't read and keeps a copy of it. The second finds the valid
  // list just written and adds no copy, so one remains with the old bytes.
  ASSERT_TRUE(write_trash(folders(state()), inst.id, {}));
  ASSERT_TRUE(write_trash(folders(state()), inst.id, {}));
  EXPECT_EQ(corrupt_copies(list_file()), std::vector<std::string>{"[{\"trashName\": 1"});
}

TEST_F(TrashFixture, ADisabledFileGoesToTheTrashUnderItsEnabledName) {
  write_text(game / "mods/a.jar.disabled", "jar");
  write_text(game / "mods/b.jar", "other");
  ContentEntry e;
  e.title = "";  // an empty title is still the entry's
  // Both keys get an index entry and c.zip, further down, gets none, which shows where each title
  // comes from.
  ContentIndex index{{"mods/a.jar", e}, {"mods/b.jar", e}};
  ASSERT_TRUE(save_content_index(folders(state()), inst.id, index));

  // Taken before the first removal, as the lower bound for the stamp in its trash name.
  const std::int64_t before = unix_time_ms();
  ASSERT_TRUE(move_to_trash(folders(state()), locks(), inst, "mods/a.jar"));
  ASSERT_TRUE(move_to_trash(folders(state()), locks(), inst, "mods/b.jar"));
  write_text(game / "shaderpacks/c.zip", "zip");
  ASSERT_TRUE(move_to_trash(folders(state()), locks(), inst, "shaderpacks/c.zip"));

  auto list = read_trash(folders(state()), inst.id);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].key, "shaderpacks/c.zip");
  // Without an index entry the title falls back to the file name.
  EXPECT_EQ(list[0].title, "c.zip");
  EXPECT_FALSE(list[0].entry);
  EXPECT_EQ(list[1].key, "mods/b.jar");
  const TrashItem& a = list[2];
  // The fallback depends on the entry being absent, not on its title being empty.
  EXPECT_EQ(a.title, "");
  EXPECT_EQ(a.entry, e);
  // The trash name drops the .disabled suffix, so this flag is what tells a restore which name to
  // give the file.
  EXPECT_FALSE(a.was_enabled);
  // The name is a millisecond stamp, an underscore and the enabled file name. In
  // 1700000000000_a.jar the underscore is at position 13, so the first 13 characters are the
  // stamp.
  const std::int64_t stamp = std::stoll(a.trash_name.substr(0, a.trash_name.find('_')));
  EXPECT_EQ(a.trash_name, std::to_string(stamp) + "_a.jar");
  EXPECT_GE(stamp, before);
  EXPECT_GE(a.removed_at, stamp);
  EXPECT_EQ(read_text(trash_dir(folders(state()), inst.id) / a.trash_name), "jar");
  EXPECT_FALSE(fs::exists(game / "mods/a.jar.disabled"));
  // Each removal takes its key out of the index; the entry lives on in the trash row.
  EXPECT_TRUE(load_content_index(folders(state()), inst.id).empty());
}

// The row goes in before the file moves, so a removal cut short (by a kill,
// or here by a list that can't be written) never leaves a trashed file that
// no row names: it leaves the file where it was.
TEST_F(TrashFixture, AListThatCantBeWrittenLeavesTheFileWhereItWas) {
  write_text(game / "mods/a.jar", "jar");
  ContentEntry e;
  e.title = "A";
  ASSERT_TRUE(save_content_index(folders(state()), inst.id, {{"mods/a.jar", e}}));
  // A folder where the list goes: every write of it fails.
  fs::create_directories(list_file() / "in the way");

  auto moved = move_to_trash(folders(state()), locks(), inst, "mods/a.jar");
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().kind(), ErrorKind::Io) << moved.error().display();
  EXPECT_EQ(read_text(game / "mods/a.jar"), "jar");
  // Whatever lies beside the blocked list would be a file moved, in whole or in part, without a
  // row.
  std::vector<std::string> trashed;
  for (const auto& f : fs::directory_iterator(trash_dir(folders(state()), inst.id)))
    if (f.path() != list_file()) trashed.push_back(f.path().filename().string());
  EXPECT_EQ(trashed, std::vector<std::string>{});
  // The index entry stays as well, so a failed removal changes neither the file nor what is known
  // about it.
  EXPECT_EQ(load_content_index(folders(state()), inst.id).at("mods/a.jar"), e);
}

TEST_F(TrashFixture, ATakenTrashNameMovesOnToTheNextFreeMillisecond) {
  // Names for the next 300 ms are taken: the removal must pass all of them
  // without replacing one.
  const fs::path folder = trash_dir(folders(state()), inst.id);
  // If now were 1000, the names 1000_pack.zip to 1299_pack.zip would be taken and 1300_pack.zip
  // would be the first free one. No row names these files, so the removal has to look in the
  // folder itself. Each file holds its own stamp, so replacing one would show.
  const std::int64_t now = unix_time_ms();
  for (std::int64_t ms = now; ms < now + 300; ++ms)
    write_text(folder / (std::to_string(ms) + "_pack.zip"), std::to_string(ms));
  write_text(game / "resourcepacks/pack.zip", "resource");
  write_text(game / "shaderpacks/pack.zip", "shader");

  // Both packs have the same file name, so the second removal must also keep clear of the name the
  // first one took.
  ASSERT_TRUE(remove_content(folders(state()), locks(), inst.id,
                             {"resourcepacks/pack.zip", "shaderpacks/pack.zip"}));
  for (std::int64_t ms = now; ms < now + 300; ++ms)
    ASSERT_EQ(read_text(folder / (std::to_string(ms) + "_pack.zip")), std::to_string(ms));
  auto list = read_trash(folders(state()), inst.id);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_NE(list[0].trash_name, list[1].trash_name);
  // The shader pack was removed last and is therefore listed first.
  EXPECT_EQ(read_text(folder / list[0].trash_name), "shader");
  EXPECT_EQ(read_text(folder / list[1].trash_name), "resource");
}

TEST_F(TrashFixture, TrashCyclesWaitForTheInstancesContentLock) {
  write_text(game / "mods/a.jar", "a");
  write_text(game / "mods/b.jar", "b");
  // Trashed beforehand so that the restore below has an item to bring back.
  ASSERT_TRUE(move_to_trash(folders(state()), locks(), inst, "mods/b.jar"));
  const std::string b_name = read_trash(folders(state()), inst.id)[0].trash_name;

  // The order matters, as each cycle starts from what the one before left: a.jar goes to the
  // trash, b.jar comes back out, and emptying then finds a.jar.
  const std::vector<std::pair<const char*, std::function<Status()>>> cycles = {
      {"move_to_trash",
       [&] { return move_to_trash(folders(state()), locks(), inst, "mods/a.jar"); }},
      {"restore_trash", [&] { return restore_trash(folders(state()), locks(), inst.id, b_name); }},
      {"empty_trash", [&] { return empty_trash(folders(state()), locks(), inst.id); }},
  };
  for (const auto& [name, cycle] : cycles) {
    const std::string list_before = read_text(list_file());
    // Declared outside the block on purpose. The destructor of a future from std::async waits for
    // its task, so inside the block it would wait while the lock is still held and never end.
    std::future<Status> done;
    {
      auto held = hold_content_lock(locks(), inst.id);
      done = std::async(std::launch::async, cycle);
      // A timeout means the cycle is still blocked after 200 ms. The list is then compared as
      // well, to catch a cycle that writes first and locks later.
      EXPECT_EQ(done.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
          << name << " did not wait for the lock";
      EXPECT_EQ(read_text(list_file()), list_before) << name;
    }
    // The lock was released at the end of the block, so the cycle can now run to its end.
    EXPECT_TRUE(done.get()) << name;
  }
  EXPECT_TRUE(fs::exists(game / "mods/b.jar"));
  EXPECT_FALSE(fs::exists(trash_dir(folders(state()), inst.id)));

  // The form for a holder of the lock does not wait for itself.
  write_text(game / "mods/c.jar", "c");
  // The held lock is passed in place of the lock table. The other form would try to take a lock
  // this thread already has.
  auto held = hold_content_lock(locks(), inst.id);
  EXPECT_TRUE(move_to_trash(folders(state()), inst, "mods/c.jar", held));
}

}  // namespace
}  // namespace quarn
