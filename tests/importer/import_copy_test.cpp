// The import's file copy on fixture game folders: what is left behind, what
// is counted, and how a failure or a cancel ends it; and the import's own
// clean-up when the game data folder changes under it.

#include "importer/import_copy.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <utility>

#include "commands/contexts.hpp"
#include "importer/importer_state.hpp"
#include "instances/store.hpp"
#include "state/settings_store.hpp"
#include "support/launcher_fixtures.hpp"
#include "support/temp_dir.hpp"
#include "support/test_state.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::files_below;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

struct ImportCopy : ::testing::Test {
  testing::TestApp app{false};
  TaskHandle task = start_task(app.state->task_registry, "copy", "Importing", std::nullopt);
};

TEST_F(ImportCopy, LeavesBehindLogsNativesLauncherFilesLocksLinksAndFifos) {
  TempDir home;
  const auto h = testing::lay_out_launcher_home(home.path());
  const fs::path source = h.prism_fabric() / "minecraft";
  const fs::path target = home / "target";
  ASSERT_TRUE(import_copy_worker(source, target, CopyFilter{}, task));

  const std::set<std::string> expected = {
      "config/logs/kept.txt",
      "mods/B.JAR",
      "mods/a.jar",
      "mods/c.jar.disabled",
      "mods/d.zip",
      "mods/e.jar/inside.txt",
      "options.txt",
      "saves/World One/level.dat",
      "saves/World One/region/r.0.0.mca",
      "saves/World Two/SESSION.LOCK",
      "saves/World Two/level.dat",
      "saves/not a world/readme.txt",
  };
  EXPECT_EQ(files_below(target), expected);
  EXPECT_FALSE(fs::exists(fs::symlink_status(target / "outside-link")));
  EXPECT_EQ(read_text(target / "saves/World One/region/r.0.0.mca"), std::string(300, 'r'));

  std::uint64_t bytes = 0;
  for (const auto& f : expected) bytes += fs::file_size(source / f);
  EXPECT_EQ(task.task->files_total.load(), expected.size());
  EXPECT_EQ(task.task->files_done.load(), expected.size());
  EXPECT_EQ(task.task->bytes_total.load(), bytes);
  EXPECT_EQ(task.task->bytes_done.load(), bytes);
  EXPECT_TRUE(task.task->determinate.load());
  EXPECT_EQ(task.task->stage.with_locked([](const std::string& s) { return s; }),
            "Copying mods, settings and worlds");
}

TEST_F(ImportCopy, OnlyTheNamedTopLevelEntriesInAnyCase) {
  TempDir dir;
  write_text(dir / "src/SAVES/w/level.dat", "w");
  write_text(dir / "src/mods/m.jar", "m");
  write_text(dir / "src/Options.TXT", "o");
  fs::create_directories(dir / "src/resourcepacks/none");
  fs::create_directories(dir / "src/empty/inner");
  const CopyFilter only{true, {"saves", "resourcepacks", "options.txt", "empty"}};
  ASSERT_TRUE(import_copy_worker(dir / "src", dir / "dst", only, task));
  EXPECT_EQ(files_below(dir / "dst"), (std::set<std::string>{"Options.TXT", "SAVES/w/level.dat"}));
  EXPECT_FALSE(fs::exists(dir / "dst/empty"));  // only files are copied

  const CopyFilter nothing{true, {}};
  ASSERT_TRUE(import_copy_worker(dir / "src", dir / "none", nothing, task));
  EXPECT_TRUE(fs::is_directory(dir / "none"));
  EXPECT_EQ(task.task->files_total.load(), 0u);
  EXPECT_EQ(task.task->bytes_total.load(), 0u);
}

TEST_F(ImportCopy, AFileGoneBeforeItsTurnStopsTheCopyWithItsName) {
  TempDir dir;
  write_text(dir / "src/config/a.toml", "a");
  write_text(dir / "src/config/b.toml", "b");
  ImportCopyHooks hooks;
  int seen = 0;
  hooks.before_file = [&](const fs::path& file) {
    if (++seen == 2) fs::remove(file);
  };
  auto copied = import_copy_worker(dir / "src", dir / "dst", CopyFilter{}, task, hooks);
  ASSERT_FALSE(copied);
  EXPECT_TRUE(copied.error().is(ErrorKind::Msg));
  EXPECT_TRUE(copied.error().display().starts_with("Couldn't copy config/"));
  EXPECT_TRUE(copied.error().display().ends_with(".toml: No such file or directory (os error 2)"))
      << copied.error().display();
  EXPECT_EQ(task.task->files_done.load(), 1u);
}

// What is copied is what was listed or nothing: a listed file, or a folder
// on a file's way, swapped for a link to something outside after the
// listing stops the copy instead of being read through.
TEST_F(ImportCopy, AFileOrFolderSwappedForALinkIsNeverReadThrough) {
  const struct {
    const char* name;
    const char* swapped;  // below the source
    const char* error;
  } cases[] = {
      {"file", "options.txt", "Couldn't copy options.txt: not a regular file"},
      {"folder", "config", "Couldn't copy config/a.toml: a folder on the way is a link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_text(dir / "src/options.txt", "fov:0.5\n");
    write_text(dir / "src/config/a.toml", "a");
    write_text(dir / "outside/secret.txt", "SECRET");
    write_text(dir / "outside/a.toml", "SECRET");
    const fs::path swapped = dir / "src" / c.swapped;
    ImportCopyHooks hooks;
    bool done = false;
    hooks.before_file = [&](const fs::path& file) {
      if (done || (file != swapped && file.parent_path() != swapped)) return;
      done = true;
      fs::remove_all(swapped);
      fs::create_symlink(file == swapped ? dir / "outside/secret.txt" : dir / "outside", swapped);
    };
    auto copied = import_copy_worker(dir / "src", dir / "dst", CopyFilter{}, task, hooks);
    ASSERT_TRUE(done);
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().display(), c.error);
    for (const auto& f : fs::recursive_directory_iterator(dir / "dst"))
      if (f.is_regular_file()) {
        EXPECT_NE(read_text(f.path()), "SECRET") << f.path();
      }
  }
}

TEST_F(ImportCopy, ACancelStopsBeforeTheNextFile) {
  TempDir dir;
  for (int i = 0; i < 3; ++i) write_text(dir / "src" / ("f" + std::to_string(i)), "x");
  ImportCopyHooks hooks;
  int seen = 0;
  hooks.before_file = [&](const fs::path&) {
    if (++seen == 2) request_task_cancel(app.state->task_registry, task.task->id);
  };
  auto copied = import_copy_worker(dir / "src", dir / "dst", CopyFilter{}, task, hooks);
  ASSERT_FALSE(copied);
  EXPECT_TRUE(copied.error().is_cancelled());
  EXPECT_EQ(files_below(dir / "dst").size(), 1u);
}

TEST_F(ImportCopy, AFolderThatShowsAgainBelowItselfIsListedOnce) {
  // As a bind mount of the game folder inside itself shows it.
  auto listing = [](const fs::path& relative) -> Result<DirListing> {
    DirListing l;
    auto file = [](std::uint64_t size) {
      FileInfo i;
      i.kind = FileKind::Regular;
      i.size = size;
      return i;
    };
    FileInfo dir;
    dir.kind = FileKind::Directory;
    if (relative == "" || relative == "saves/mount") {
      l.self = {FileKind::Directory, 0, 0, 0, 1, 10};
      l.entries = {{"options.txt", file(5)}, {"saves", dir}};
    } else if (relative == "saves" || relative == "saves/mount/saves") {
      l.self = {FileKind::Directory, 0, 0, 0, 1, 11};
      l.entries = {{"level.dat", file(7)}, {"mount", dir}};
    } else {
      return fail(Error::msg("unexpected " + relative.string()));
    }
    return l;
  };
  std::vector<ImportFile> files;
  ASSERT_TRUE(collect_import_files_with(CopyFilter{}, files, listing));
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].path, "options.txt");
  EXPECT_EQ(files[1].path, "saves/level.dat");
}

TEST_F(ImportCopy, ASourceThatCantBeListedEndsTheCopyBeforeAnythingIsWritten) {
  TempDir dir;
  auto copied = import_copy_worker(dir / "missing", dir / "dst", CopyFilter{}, task);
  ASSERT_FALSE(copied);
  EXPECT_EQ(copied.error().display(), "File error: No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(dir / "dst"));
}

// The source is opened once, before the listing: its path swapped for a
// link to another folder afterwards mixes nothing of that folder in.
TEST_F(ImportCopy, TheSourceSwappedForALinkAfterTheListingCopiesTheListedFolder) {
  TempDir dir;
  for (int i = 0; i < 7; ++i) {
    write_text(dir / "game/mods" / ("m" + std::to_string(i) + ".jar"), "ours");
    write_text(dir / "other/mods" / ("m" + std::to_string(i) + ".jar"), "THEIRS");
  }
  ImportCopyHooks hooks;
  bool swapped = false;
  hooks.before_file = [&](const fs::path&) {
    if (std::exchange(swapped, true)) return;
    fs::rename(dir / "game", dir / "game-moved");
    fs::create_directory_symlink(dir / "other", dir / "game");
  };
  ASSERT_TRUE(import_copy_worker(dir / "game", dir / "dst", CopyFilter{}, task, hooks));
  ASSERT_TRUE(swapped);
  ASSERT_EQ(files_below(dir / "dst").size(), 7u);
  for (const std::string& f : files_below(dir / "dst"))
    EXPECT_EQ(read_text(dir / "dst" / f), "ours") << f;
}

// Room is reckoned from the listed sizes before anything is written, with
// the margin a modpack's files leave; a file that grows past its listed size
// stops the copy rather than fill the disk.
TEST_F(ImportCopy, TheCopyMustFitTheDiskAndNoFileGrowsPastItsListedSize) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  EXPECT_TRUE(check_import_fits(100 * kMiB, 356 * kMiB));
  auto refused = check_import_fits(100 * kMiB + 1, 356 * kMiB);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(),
            "This instance's files need 101 MiB, more than the 356 MiB free on the disk.");

  TempDir dir;
  write_text(dir / "src/options.txt", "fov:0.5\n");
  // A sparse world file that claims more than the disk holds free: no disk
  // is taken by it.
  write_text(dir / "src/saves/w/r.0.0.mca", "");
  fs::resize_file(dir / "src/saves/w/r.0.0.mca",
                  fs::space(dir.path()).available + (std::uint64_t{1} << 30));
  auto copied = import_copy_worker(dir / "src", dir / "dst", CopyFilter{}, task);
  ASSERT_FALSE(copied);
  EXPECT_TRUE(copied.error().display().starts_with("This instance's files need "))
      << copied.error().display();
  EXPECT_FALSE(fs::exists(dir / "dst"));
  fs::remove_all(dir / "src/saves");

  write_text(dir / "src/latest.txt", "0123456789");
  ImportCopyHooks hooks;
  hooks.before_file = [&](const fs::path& file) {
    if (file.filename() == "latest.txt") std::ofstream(file, std::ios::app) << "more";
  };
  auto grown = import_copy_worker(dir / "src", dir / "grown", CopyFilter{}, task, hooks);
  ASSERT_FALSE(grown);
  EXPECT_EQ(grown.error().display(), "Couldn't copy latest.txt: it grew after it was listed");
}

TEST(ImportCleanUp, AFailedCopyRemovesTheFolderItMadeEvenWhenTheGameDataFolderMoved) {
  testing::TestApp app(false);
  TempDir home;
  const auto h = testing::lay_out_launcher_home(home.path());
  const fs::path moved = app.dir / "moved";
  fs::create_directories(moved);
  fs::path claimed;
  int seen = 0;
  app.state->importer->copy_hooks.before_file = [&](const fs::path&) {
    if (++seen > 1) return;
    // The player points the game data folder elsewhere while the copy runs;
    // the instance folder stays where it was made.
    for (const auto& e : fs::directory_iterator(instances_dir(folders(*app.state))))
      claimed = e.path();
    app.change_settings([&](Settings& s) { s.game_data_dir = moved.string(); });
    fs::remove(h.prism / "custom-instances/old-world/minecraft/saves/Classic/level.dat");
  };
  const Reply reply = app.invoke("import_external_instance",
                                 {{"path", (h.prism / "custom-instances/old-world").string()}});
  const std::string error = testing::error_text(reply);
  EXPECT_TRUE(error.starts_with("Couldn't copy saves/Classic/level.dat: ")) << error;
  ASSERT_FALSE(claimed.empty());
  EXPECT_FALSE(fs::exists(claimed));
  EXPECT_FALSE(fs::exists(moved / "instances"));
  const auto tasks = app.state->task_registry.all();
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(task_snapshot(*tasks[0]).state, "failed");
}

// Once the copy is whole the instance exists and is listed: a selection that
// can't be stored leaves the settings as they were, and the reply is still
// the instance, so the page never offers a retry that would make a second.
TEST(ImportCleanUp, AnImportWholeButUnselectableRepliesWithTheInstance) {
  testing::TestApp app(false);
  TempDir home;
  const auto h = testing::lay_out_launcher_home(home.path());
  // A folder where settings.json goes: storing the settings fails.
  fs::create_directories(app.state->data_dir / "settings.json" / "in the way");
  const Reply reply = app.invoke("import_external_instance",
                                 {{"path", (h.prism / "custom-instances/old-world").string()}});
  ASSERT_TRUE(reply.ok) << reply.json;
  const json::Value view = json::Value::parse(reply.json);
  EXPECT_EQ(view["name"], "Old World");
  const auto listed = scan_instances(folders(*app.state));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(view["id"], listed[0].id);
  EXPECT_EQ(files_below(view["resolvedGameDir"].get<std::string>()),
            files_below(h.prism / "custom-instances/old-world/minecraft"));
  EXPECT_EQ(clone_settings(folders(*app.state)).selected_instance, std::nullopt);
  EXPECT_TRUE(app.shell->events_named("settings://changed").empty());
  EXPECT_EQ(task_snapshot(*app.state->task_registry.all().at(0)).state, "done");
}

}  // namespace
}  // namespace quarn
