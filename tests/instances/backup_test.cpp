/*
 * Checks how an instance is packed into a zip in the data folder's backups: the file name, the
 * layout and metadata of the entries, what is left out, and what remains after a failure. Most
 * tests save an instance with make, add files to its folder, call backup_zip_worker directly and
 * read the archive back to compare names and contents. The worker takes the id, name and game
 * folder as separate arguments, so a test can try a game folder that was never saved. The last two
 * tests go through the backup_instance command instead and also look at the task registry.
 */
#include "instances/backup.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstring>
#include <map>

#include "commands/contexts.hpp"
#include "instances/store.hpp"
#include "state/app_state.hpp"
#include "state/settings_store.hpp"
#include "support/test_state.hpp"
#include "support/zip_entries.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::by_name;
using testing::names;
using testing::read_archive;
using testing::read_text;
using testing::TestApp;
using testing::write_text;
using Entry = testing::ZipEntry;

// Saves a default instance under the given id, so its instance.json is on disk before a backup
// runs. A failed save is reported but doesn't stop the test. Changes made later to the returned
// copy don't reach the disk.
Instance make(TestApp& app, const std::string& id, const std::string& name) {
  Instance i = instance_default();
  i.id = id;
  i.name = name;
  EXPECT_TRUE(save_instance(folders(*app.state), i));
  return i;
}

TEST(SafeFileName, Table) {
  // Each forbidden character becomes one underscore, so six in a row give six. The replacement
  // works on characters, not bytes: the two bytes C2 85 are a single control character and give
  // one underscore, while an accented letter stays. A name with nothing left becomes "untitled".
  const std::pair<std::string, std::string> cases[] = {
      {"My World: Part 2?", "My World_ Part 2_"},
      {"  ...  ", "untitled"},
      {"a/b", "a_b"},
      {"Beta 1.0.", "Beta 1.0"},
      {"a . .", "a . "},
      {"x\"*<>|\\y", "x______y"},
      {"tab\there", "tab_here"},
      {"c1\xC2\x85"
       "ctl\x7F",
       "c1_ctl_"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      {"", "untitled"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(safe_file_name(in), out) << in;
}

TEST(BackupFileName, StampIsLocalTime) {
  std::tm local{};
  // tm_year counts from 1900 and tm_mon from 0, so 4 is May.
  local.tm_year = 2024 - 1900;
  local.tm_mon = 4;
  local.tm_mday = 1;
  local.tm_hour = 13;
  local.tm_min = 45;
  local.tm_sec = 7;
  // A negative value lets mktime work out whether daylight saving applies on that date; a fixed 0
  // could shift the expected hour by one.
  local.tm_isdst = -1;
  std::time_t when = std::mktime(&local);
  // The two underscores before the year are the replaced "?" and the separator in front of the
  // stamp.
  EXPECT_EQ(backup_file_name("My World: Part 2?", when),
            "My World_ Part 2__2024-05-01_13-45-07.zip");
  EXPECT_EQ(backup_file_name("  ...  ", when), "untitled_2024-05-01_13-45-07.zip");
}

TEST(Backup, ArchiveMirrorsTheInstanceFolder) {
  TestApp app(false);
  Instance i = make(app, "a", "Alpha");
  fs::path dir = instance_dir(folders(*app.state), "a");
  write_text(dir / "minecraft/options.txt", "opts");
  write_text(dir / "minecraft/saves/w/level.dat", "level");
  write_text(dir / "minecraft/saves/w/session.lock", "lock");
  // The lock is left out under this longer name too, so the rule isn't limited to a file called
  // exactly session.lock.
  write_text(dir / "minecraft/saves/w/old-session.lock", "lock");
  fs::create_directories(dir / "minecraft/empty");
  // Opening a pipe for reading blocks until something writes to it, so a backup that tried to
  // archive this one would hang.
  ASSERT_EQ(::mkfifo((dir / "minecraft/pipe").c_str(), 0644), 0);
  // The two links are treated differently: the one to a folder gets no entry, while the one to a
  // file is stored as a regular file with its target's content.
  fs::create_directory_symlink(dir / "minecraft/saves", dir / "minecraft/saves-link");
  fs::create_symlink(dir / "minecraft/options.txt", dir / "minecraft/options-link.txt");

  auto path = backup_zip_worker(folders(*app.state), i.id, i.name, i.game_dir);
  ASSERT_TRUE(path) << path.error().display();
  EXPECT_EQ(fs::path(*path).parent_path(), app.state->data_dir / "backups");
  EXPECT_TRUE(fs::path(*path).filename().string().starts_with("Alpha_"));

  auto entries = read_archive(*path);
  EXPECT_EQ(names(entries),
            (std::vector<std::string>{"instance.json", "minecraft/", "minecraft/empty/",
                                      "minecraft/options-link.txt", "minecraft/options.txt",
                                      "minecraft/saves/", "minecraft/saves/w/",
                                      "minecraft/saves/w/level.dat"}));
  // Records where each entry stands in the archive, to check that a folder's entry comes before
  // the files inside it.
  std::map<std::string, std::size_t> position;
  for (std::size_t k = 0; k < entries.size(); ++k) position[entries[k].name] = k;
  EXPECT_LT(position["minecraft/"], position["minecraft/options.txt"]);
  EXPECT_LT(position["minecraft/saves/w/"], position["minecraft/saves/w/level.dat"]);
  for (const Entry& e : entries) {
    bool folder = e.name.ends_with("/");
    EXPECT_EQ(e.method, folder ? ZIP_CM_STORE : ZIP_CM_DEFLATE) << e.name;
    // Octal Unix modes: a directory with 755 and a regular file with 644.
    EXPECT_EQ(e.mode, folder ? 040755u : 0100644u) << e.name;
    EXPECT_EQ(e.dos_time, 0x0000) << e.name;
    // The DOS date packs years since 1980, month and day; 0x0021 is month 1, day 1 of year 0, so
    // 1980-01-01. With the zero time above, each entry has the same stamp whatever the file's own
    // time is.
    EXPECT_EQ(e.dos_date, 0x0021) << e.name;
    EXPECT_TRUE(e.zip64_local) << e.name;
  }
  auto m = by_name(entries);
  EXPECT_EQ(m["minecraft/saves/w/level.dat"].content, "level");
  EXPECT_EQ(m["minecraft/options-link.txt"].content, "opts");
  EXPECT_EQ(m["instance.json"].content, instance_file_text(i));
}

TEST(Backup, CustomGameFolderGoesUnderMinecraft) {
  TestApp app(false);
  Instance i = make(app, "a", "Alpha");
  fs::path dir = instance_dir(folders(*app.state), "a");
  // The custom folder takes the place of the instance's own minecraft folder, so this file must
  // not appear in the list below.
  write_text(dir / "minecraft/own.txt", "own");
  write_text(app.dir / "custom/saves/w/level.dat", "custom level");
  // Set after make has saved the instance, so only the worker's argument carries the custom
  // folder.
  i.game_dir = (app.dir / "custom").string();

  auto path = backup_zip_worker(folders(*app.state), i.id, i.name, i.game_dir);
  ASSERT_TRUE(path) << path.error().display();
  auto entries = read_archive(*path);
  EXPECT_EQ(names(entries),
            (std::vector<std::string>{"instance.json", "minecraft/", "minecraft/saves/",
                                      "minecraft/saves/w/", "minecraft/saves/w/level.dat"}));
  auto m = by_name(entries);
  // The entry for the custom folder's root has the same mode and date as other folders but no
  // zip64 field, unlike the entries found beneath it.
  EXPECT_FALSE(m["minecraft/"].zip64_local);
  EXPECT_EQ(m["minecraft/"].mode, 040755u);
  EXPECT_EQ(m["minecraft/"].dos_date, 0x0021);
  EXPECT_TRUE(m["minecraft/saves/"].zip64_local);
  EXPECT_EQ(m["minecraft/saves/w/level.dat"].content, "custom level");
}

TEST(Backup, GameFolderInsideTheInstanceOrBlankIsNoCustomFolder) {
  TestApp app(false);
  Instance i = make(app, "a", "Alpha");
  fs::path dir = instance_dir(folders(*app.state), "a");
  write_text(dir / "minecraft/own.txt", "own");
  write_text(dir / "inner/x.txt", "x");
  // Neither value counts as a custom folder: the first is already archived as part of the
  // instance, and the second is only spaces. The instance's own minecraft folder must therefore
  // stay in the archive.
  for (std::string game_dir : {(dir / "inner").string(), std::string("  ")}) {
    auto path = backup_zip_worker(folders(*app.state), i.id, i.name, game_dir);
    ASSERT_TRUE(path) << path.error().display();
    auto m = by_name(read_archive(*path));
    EXPECT_TRUE(m.contains("minecraft/own.txt")) << game_dir;
    EXPECT_TRUE(m.contains("inner/x.txt")) << game_dir;
    // The five entries are instance.json, minecraft/, minecraft/own.txt, inner/ and inner/x.txt; a
    // second copy of inner under minecraft/ would raise the count.
    EXPECT_EQ(m.size(), 5u) << game_dir;
  }
}

TEST(Backup, GameFolderHoldingTheBackupsLeavesThemOut) {
  TestApp app(false);
  Instance i = make(app, "a", "Alpha");
  write_text(app.state->data_dir / "backups/Earlier_2020-01-01_00-00-00.zip", "old backup");
  write_text(app.state->data_dir / "saves/w/level.dat", "x");
  // The game folder is the data folder itself, which also holds the archive being written. Without
  // leaving backups out, the archive would take in earlier backups and itself.
  auto path = backup_zip_worker(folders(*app.state), i.id, i.name, app.state->data_dir.string());
  ASSERT_TRUE(path) << path.error().display();
  for (const auto& name : names(read_archive(*path)))
    EXPECT_EQ(name.find("backups"), std::string::npos) << name;
  EXPECT_TRUE(by_name(read_archive(*path)).contains("minecraft/saves/w/level.dat"));
}

TEST(Backup, FailureLeavesNoArchive) {
  TestApp app(false);
  Instance i = make(app, "a", "Alpha");
  auto path = backup_zip_worker(folders(*app.state), i.id, i.name, (app.dir / "gone").string());
  ASSERT_FALSE(path);
  EXPECT_TRUE(path.error().display().starts_with("File error: ")) << path.error().display();
  // is_empty throws if the folder doesn't exist, so backups must be there and hold nothing, not
  // even a partly written file.
  EXPECT_TRUE(fs::is_empty(app.state->data_dir / "backups"));

  // A file that looks regular but cannot be read fails while the archive is
  // written (this one refuses reading even to root).
  const fs::path write_only = "/proc/sys/net/ipv4/route";
  // Stops the test where the system has no such entry. Otherwise the backup would fail just
  // because the folder is missing, and the unreadable file would go untested.
  ASSERT_TRUE(fs::exists(write_only / "flush"));
  auto unreadable = backup_zip_worker(folders(*app.state), i.id, i.name, write_only.string());
  ASSERT_FALSE(unreadable);
  EXPECT_TRUE(unreadable.error().is(ErrorKind::Io)) << unreadable.error().display();
  EXPECT_TRUE(fs::is_empty(app.state->data_dir / "backups"));
}

TEST(Backup, FileLinksLeadingOutOfTheArchivedFolderAreLeftOut) {
  TestApp app(false);
  Instance i = make(app, "a", "Alpha");
  const fs::path dir = instance_dir(folders(*app.state), "a");
  const fs::path custom = app.dir / "custom";
  write_text(dir / "own.txt", "own");
  write_text(custom / "options.txt", "opts");
  write_text(app.dir / "elsewhere/secret.txt", "secret");
  i.game_dir = custom.string();
  // Each row makes one link; entry is the name it would have in the archive, and archived says
  // whether it may be there. The rule is applied per folder: a link may lead only to a file within
  // the folder it is archived from, so instance and custom folder can't link into each other.
  struct Case {
    fs::path link;
    fs::path target;
    const char* entry;
    bool archived;
  } cases[] = {
      {dir / "in.txt", dir / "own.txt", "in.txt", true},
      {dir / "out.txt", app.dir / "elsewhere/secret.txt", "out.txt", false},
      {dir / "memory", "/proc/self/mem", "memory", false},
      // The other folder of the same backup is outside this one.
      {dir / "to-custom.txt", custom / "options.txt", "to-custom.txt", false},
      {custom / "in.txt", custom / "options.txt", "minecraft/in.txt", true},
      {custom / "up.txt", dir / "own.txt", "minecraft/up.txt", false},
      {custom / "relative.txt", "../elsewhere/secret.txt", "minecraft/relative.txt", false},
  };
  // The target is stored as written. A relative one is resolved from the link's own folder, so
  // ../elsewhere/secret.txt in custom leads to elsewhere/secret.txt beside it.
  for (const auto& c : cases) fs::create_symlink(c.target, c.link);

  auto path = backup_zip_worker(folders(*app.state), i.id, i.name, i.game_dir);
  ASSERT_TRUE(path) << path.error().display();
  auto m = by_name(read_archive(*path));
  for (const auto& c : cases) EXPECT_EQ(m.contains(c.entry), c.archived) << c.entry;
  EXPECT_EQ(m["in.txt"].content, "own");
  EXPECT_EQ(m["minecraft/in.txt"].content, "opts");
  // Looks at contents and not names, so the outside file would be noticed under whatever entry it
  // was stored.
  for (const auto& [name, e] : m) EXPECT_NE(e.content, "secret") << name;
}

TEST(Backup, LaterBackupInTheSameSecondReplacesTheFirst) {
  TestApp app(false);
  Instance i = make(app, "a", "Alpha");
  // The archive's name holds the time to the second. If the clock moves on between working out the
  // expected name and the worker's own reading, the names differ and the round proves nothing, so
  // it is tried up to three times.
  for (int tries = 0; tries < 3; ++tries) {
    fs::path expected =
        app.state->data_dir / "backups" / backup_file_name(i.name, std::time(nullptr));
    write_text(expected, "an earlier, different file");
    auto path = backup_zip_worker(folders(*app.state), i.id, i.name, std::nullopt);
    ASSERT_TRUE(path);
    if (fs::path(*path) != expected) continue;  // the second turned meanwhile
    // No minecraft folder was made, so instance.json is the only entry. Reading it at all shows
    // that the planted text was replaced by a real archive.
    EXPECT_EQ(names(read_archive(expected)), (std::vector<std::string>{"instance.json"}));
    return;
  }
  FAIL() << "never met the same second";
}

TEST(Backup, CommandRunsATaskAndRepliesThePath) {
  TestApp app(false);
  make(app, "a", "Alpha");
  Reply r = app.invoke("backup_instance", {{"id", "a"}});
  ASSERT_TRUE(r.ok) << r.json;
  // The reply is a JSON string, so it has to be parsed to remove the quotes and escapes before it
  // can be used as a path.
  std::string path = json::Value::parse(r.json).get<std::string>();
  EXPECT_TRUE(fs::exists(path));
  ASSERT_EQ(app.state->task_registry.all().size(), 1u);
  const Task& t = *app.state->task_registry.all().front();
  EXPECT_EQ(t.kind, "backup");
  EXPECT_EQ(t.title, "Backing up Alpha");
  EXPECT_EQ(t.instance_id, "a");
  // The stage keeps its last text after the task has finished; the outcome is what shows that it
  // is done.
  EXPECT_EQ(t.stage.copy(), "Compressing files");
  EXPECT_EQ(t.outcome.copy().state, "done");
}

TEST(Backup, UnknownInstanceStartsNoTask) {
  TestApp app(false);
  Reply r = app.invoke("backup_instance", {{"id", "nope"}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.json, R"("Instance 'nope' was not found or is damaged.")");
  // The unknown id is refused before a task is registered, so no failed task is left in the list.
  EXPECT_TRUE(app.state->task_registry.all().empty());
}

}  // namespace
}  // namespace quarn
