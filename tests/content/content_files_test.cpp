// The six content and trash commands in process: switching a file, the
// restore's checks, damaged lists kept aside, and importing.

#include "content/content_files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <future>
#include <regex>

#include "commands/contexts.hpp"
#include "content/content_index.hpp"
#include "content/trash.hpp"
#include "instances/store.hpp"
#include "platform/fs.hpp"
#include "support/test_state.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::names_in;
using testing::read_text;
using testing::TestApp;
using testing::write_text;

// Sends content and trash commands to an in-process app and compares each reply with what is left
// on disk. SetUp saves the instance "inst" and works out its folder and its game folder; tests
// then write files straight into them, run a command through the helpers, and read back the
// folders, the trash list or the content index. Refusals are therefore judged by the message and
// also by the files they must leave alone. The app and both paths belong to the fixture, which
// GoogleTest builds anew for each test, so no files or lists carry over.
struct ContentCommands : ::testing::Test {
  TestApp app{false};
  fs::path inst_dir;
  fs::path game;
  void SetUp() override {
    Instance i = instance_default();
    i.id = "inst";
    ASSERT_TRUE(save_instance(folders(*app.state), i));
    inst_dir = instance_dir(folders(*app.state), i.id);
    game = resolve_game_dir(folders(*app.state), i);
  }
  // Sets the id after the caller's arguments, so an "id" passed in would be overwritten. A test
  // that needs another instance id has to go through app.invoke itself.
  Reply call(const std::string& name, Value args) {
    args["id"] = "inst";
    return app.invoke(name, args);
  }
  void ok(const std::string& name, Value args) {
    Reply r = call(name, args);
    EXPECT_TRUE(r.ok) << name << " " << args.dump() << ": " << r.json;
  }
  // A failed reply is a JSON string, so it is parsed to compare the bare message without quotes
  // and escapes. An unexpected success returns "" instead of parsing a reply that may not be a
  // string, and the caller's comparison then fails as well.
  std::string error(const std::string& name, Value args) {
    Reply r = call(name, args);
    EXPECT_FALSE(r.ok) << name << " " << args.dump() << ": " << r.json;
    return r.ok ? "" : json::parse_value(r.json).value().get<std::string>();
  }
};

TEST_F(ContentCommands, SwitchingRenamesBesideAndNeverOntoTheOtherName) {
  write_text(game / "mods/a.jar", "a");
  ok("set_content_enabled", {{"key", "mods/a.jar"}, {"enabled", false}});
  EXPECT_EQ(names_in(game / "mods"), std::vector<std::string>{"a.jar.disabled"});
  // Switching to the state the file is already in succeeds and changes nothing. The key still says
  // a.jar while the disk holds a.jar.disabled, and the suffix must not be added a second time.
  ok("set_content_enabled", {{"key", "mods/a.jar"}, {"enabled", false}});
  EXPECT_EQ(names_in(game / "mods"), std::vector<std::string>{"a.jar.disabled"});
  ok("set_content_enabled", {{"key", "mods/a.jar"}, {"enabled", true}});
  EXPECT_EQ(names_in(game / "mods"), std::vector<std::string>{"a.jar"});

  // Both names taken: disabling would put one file in place of the other.
  write_text(game / "mods/a.jar.disabled", "older copy");
  EXPECT_EQ(error("set_content_enabled", {{"key", "mods/a.jar"}, {"enabled", false}}),
            "Both a.jar and a.jar.disabled are in mods; remove one of them first.");
  // A POSIX rename replaces an existing target without a word, so both texts are read back: a
  // switch that went ahead would leave "a" where "older copy" was.
  EXPECT_EQ(read_text(game / "mods/a.jar"), "a");
  EXPECT_EQ(read_text(game / "mods/a.jar.disabled"), "older copy");

  // A file present under neither name is an error even when asked to be enabled; it does not pass
  // as already done.
  EXPECT_EQ(error("set_content_enabled", {{"key", "mods/gone.jar"}, {"enabled", true}}),
            "gone.jar is no longer in the instance folder.");
  // "mods/" would name the folder itself.
  EXPECT_EQ(error("set_content_enabled", {{"key", "mods/"}, {"enabled", false}}),
            "Invalid content key");
  // Were the empty file name accepted here, the removal would take the whole mods folder, with
  // both files still in it.
  EXPECT_EQ(error("remove_content", {{"keys", {"mods/"}}}), "Invalid content key");
  EXPECT_TRUE(fs::is_directory(game / "mods"));
}

TEST_F(ContentCommands, ListTrashWritesItemsInTheirKeyOrder) {
  write_text(game / "mods/a.jar", "a");
  ok("remove_content", {{"keys", {"mods/a.jar"}}});
  Reply r = call("list_trash", Value::object());
  ASSERT_TRUE(r.ok) << r.json;
  // Matched as raw text because parsing could hide the order of the members. The digits stand for
  // values that depend on the time of removal. "entry" is null since a.jar had no record in the
  // content index, and "wasEnabled" is true since it was removed under its plain name.
  const std::regex item(
      R"(\[\{"trashName":"\d+_a\.jar","key":"mods/a\.jar","title":"a\.jar","removedAt":\d+,)"
      R"("entry":null,"wasEnabled":true\}\])");
  EXPECT_TRUE(std::regex_match(r.json, item)) << r.json;

  // These two bypass call, which would put "inst" back as the id. A malformed id is refused, while
  // a well-formed id without an instance simply has an empty trash.
  EXPECT_EQ(app.invoke("list_trash", {{"id", "../inst"}}).json, "\"Invalid instance id\"");
  EXPECT_EQ(app.invoke("list_trash", {{"id", "nobody"}}).json, "[]");
}

TEST_F(ContentCommands, RestoreRefusesATakenTargetAndChangesNothing) {
  write_text(game / "resourcepacks/p.zip.disabled", "pack");
  ContentEntry e;
  e.title = "Pack";
  // The index knows the file by its key, without the .disabled suffix, even while it is disabled
  // on disk. The entry is recorded so that the restore can be seen to bring it back.
  ASSERT_TRUE(save_content_index(folders(*app.state), "inst", {{"resourcepacks/p.zip", e}}));
  ok("remove_content", {{"keys", {"resourcepacks/p.zip"}}});
  // The trash name starts with digits that differ from run to run, so it has to be read from the
  // list instead of being written out here.
  const std::string name = read_trash(folders(*app.state), "inst")[0].trash_name;

  write_text(game / "resourcepacks/p.zip.disabled", "a new one");
  // Taken after the removal and before the refused restore. Comparing the whole texts later shows
  // a change to either list, not just to this item.
  const std::string list = read_text(trash_file(folders(*app.state), "inst"));
  const std::string index = read_text(content_index_file(folders(*app.state), "inst"));
  // The pack was trashed while disabled, so the taken target is p.zip.disabled, yet the message
  // uses the key's name, p.zip.
  EXPECT_EQ(error("restore_trash", {{"trashName", name}}),
            "A file named p.zip already exists in resourcepacks.");
  EXPECT_EQ(read_text(game / "resourcepacks/p.zip.disabled"), "a new one");
  EXPECT_EQ(read_text(trash_dir(folders(*app.state), "inst") / name), "pack");
  EXPECT_EQ(read_text(trash_file(folders(*app.state), "inst")), list);
  EXPECT_EQ(read_text(content_index_file(folders(*app.state), "inst")), index);

  // With the target free, the same item restores as it was: still disabled, with its index entry.
  // It also leaves the trash list, so asking a second time finds nothing.
  fs::remove(game / "resourcepacks/p.zip.disabled");
  ok("restore_trash", {{"trashName", name}});
  EXPECT_EQ(read_text(game / "resourcepacks/p.zip.disabled"), "pack");
  EXPECT_EQ(load_content_index(folders(*app.state), "inst").at("resourcepacks/p.zip"), e);
  EXPECT_EQ(error("restore_trash", {{"trashName", name}}), "Item not found in trash");
}

TEST_F(ContentCommands, RestoreTrustsNoPathFromTrashJson) {
  // Files a tampered list could reach: one beside the trash folder, one
  // beside the game folder.
  write_text(inst_dir / "outside.jar", "outside");
  write_text(inst_dir / ".trash/1_a.jar", "trashed");
  // The first two cases have a trash name that is not a plain file name; the others have a good
  // name and a bad key. From the game folder, mods/../../escape.jar goes down one level and up
  // two, ending beside that folder.
  struct Case {
    const char* trash_name;
    const char* key;
  } cases[] = {
      {"../outside.jar", "mods/outside.jar"},
      {"sub/1_a.jar", "mods/a.jar"},
      {"1_a.jar", "mods/../../escape.jar"},
      {"1_a.jar", "config/a.jar"},
      {"1_a.jar", "a.jar"},
      {"1_a.jar", "mods/"},
  };
  for (const Case& c : cases) {
    // The list is written by hand with one item whose name equals the one requested. The lookup
    // therefore succeeds, and the refusal has to come from checking the stored name and key.
    Value list = Value::array();
    list.push_back({{"trashName", c.trash_name},
                    {"key", c.key},
                    {"title", "t"},
                    {"removedAt", 1},
                    {"wasEnabled", true}});
    write_text(inst_dir / ".trash/trash.json", list.dump());
    EXPECT_EQ(error("restore_trash", {{"trashName", c.trash_name}}), "Invalid key")
        << c.trash_name << " " << c.key;
  }
  EXPECT_EQ(read_text(inst_dir / "outside.jar"), "outside");
  EXPECT_EQ(read_text(inst_dir / ".trash/1_a.jar"), "trashed");
  EXPECT_FALSE(fs::exists(inst_dir / "escape.jar"));
  // Nothing in this test creates the game folder, so its absence shows that a refused restore does
  // not even make the target's folders.
  EXPECT_FALSE(fs::exists(game));
}

TEST_F(ContentCommands, DamagedListsAreKeptAsideBeforeARemovalReplacesThem) {
  const fs::path index = content_index_file(folders(*app.state), "inst");
  const fs::path list = trash_file(folders(*app.state), "inst");
  // Both texts are valid JSON with wrong contents: a negative size in the index, and a trash item
  // without its other members. The removal has to replace both files, though a.jar has no entry in
  // the index.
  write_text(index, "{\"mods/old.jar\": {\"size\": -1}}");
  write_text(list, "[{\"trashName\": \"9_old.jar\"}]");
  write_text(game / "mods/a.jar", "a");
  ok("remove_content", {{"keys", {"mods/a.jar"}}});
  for (const auto& [file, text] : {std::pair{index, "{\"mods/old.jar\": {\"size\": -1}}"},
                                   std::pair{list, "[{\"trashName\": \"9_old.jar\"}]"}}) {
    // A copy sits beside its file and is named after it plus ".corrupt-" and a varying ending.
    // Comparing the whole vector demands exactly one copy per file, holding the old text
    // unchanged.
    std::vector<std::string> copies;
    for (const auto& e : fs::directory_iterator(file.parent_path()))
      if (e.path().filename().string().starts_with(file.filename().string() + ".corrupt-"))
        copies.push_back(read_text(e.path()));
    EXPECT_EQ(copies, std::vector<std::string>{text}) << file;
  }
  // The one item is the removal of a.jar; the damaged 9_old.jar item lives on only in the copy.
  EXPECT_EQ(read_trash(folders(*app.state), "inst").size(), 1u);
}

TEST_F(ContentCommands, ImportChecksKindAndNameAndCounts) {
  const fs::path picked = app.dir / "picked";
  write_text(picked / "Shader.ZIP", "shader");
  write_text(picked / "a.zip", "zip");
  write_text(picked / "b.jar", "b");

  // An empty list of paths is a success that counts zero, and the kind's folder is created all the
  // same.
  Reply none =
      call("import_content_files", {{"projectType", "resourcepack"}, {"paths", Value::array()}});
  EXPECT_EQ(none.json, "0");
  EXPECT_TRUE(fs::is_directory(game / "resourcepacks"));
  // The extension is matched without regard to case, and the file keeps its own spelling in the
  // target folder.
  Reply shader = call("import_content_files",
                      {{"projectType", "shader"}, {"paths", {(picked / "Shader.ZIP").string()}}});
  EXPECT_EQ(shader.json, "1");
  EXPECT_EQ(read_text(game / "shaderpacks/Shader.ZIP"), "shader");

  // Paths are handled in order without undoing earlier ones: b.jar is copied, then a.zip is
  // refused. The error carries no count, so a caller can't take it to mean that nothing was
  // imported.
  EXPECT_EQ(error("import_content_files",
                  {{"projectType", "mod"},
                   {"paths", {(picked / "b.jar").string(), (picked / "a.zip").string()}}}),
            "a.zip isn't a mod (.jar).");
  EXPECT_EQ(read_text(game / "mods/b.jar"), "b") << "what came before the refusal stays";
  // With no paths given, only the check of the kind can fail, so it does not depend on there being
  // a file.
  EXPECT_EQ(error("import_content_files", {{"projectType", "shaders"}, {"paths", Value::array()}}),
            "Unsupported content type 'shaders'");
  // A path ending in a slash has an empty file name in std::filesystem, which is why the message
  // begins with a space.
  EXPECT_EQ(error("import_content_files", {{"projectType", "mod"}, {"paths", {"/tmp/"}}}),
            " isn't a mod (.jar).");
  // Importing only places files; it records no index entries, not even for those that succeeded.
  EXPECT_TRUE(load_content_index(folders(*app.state), "inst").empty());
}

TEST_F(ContentCommands, ImportingAFileOntoItselfCountsItWithoutACopy) {
  write_text(game / "mods/a.jar", "the only copy");
  // The text check would catch a copy that truncates its own source. A new file with equal bytes
  // put in its place would pass that check, so the file's identity is compared too.
  const auto before = file_info(game / "mods/a.jar").value();
  Reply r = call("import_content_files",
                 {{"projectType", "mod"}, {"paths", {(game / "mods/a.jar").string()}}});
  EXPECT_EQ(r.json, "1");
  EXPECT_EQ(read_text(game / "mods/a.jar"), "the only copy");
  EXPECT_TRUE(file_info(game / "mods/a.jar").value().same_file(before)) << "the file was copied";
}

TEST_F(ContentCommands, ImportRefusesAFifoInsteadOfWaitingOnIt) {
  const fs::path fifo = app.dir / "pipe.jar";
  // Opening a FIFO for reading blocks until someone opens it for writing. The .jar ending gets the
  // pipe past the kind check, so the refusal must come from the file's type.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // A link, even to a real jar, could lead anywhere: it is refused too.
  write_text(app.dir / "real.jar", "a jar");
  fs::create_symlink(app.dir / "real.jar", app.dir / "link.jar");
  Reply link = call("import_content_files",
                    {{"projectType", "mod"}, {"paths", {(app.dir / "link.jar").string()}}});
  EXPECT_EQ(link.json,
            "\"File error: " + (app.dir / "link.jar").string() + " is not a regular file\"");
  // Should the import wait for a writer after all, one comes after a while,
  // so the test fails instead of hanging.
  std::promise<void> finished;
  auto done = finished.get_future();
  // Normally the future is ready within three seconds and the thread ends without touching the
  // pipe. Otherwise it tries to open the writing end every 10 ms; with O_NONBLOCK that fails at
  // once while there is no reader. Once it succeeds, closing straight away gives the reader an end
  // of file, which frees the blocked import.
  std::thread writer([&] {
    if (done.wait_for(std::chrono::seconds(3)) == std::future_status::ready) return;
    for (;;) {
      int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        ::close(fd);
        return;
      }
      if (done.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready) return;
    }
  });
  Reply r = call("import_content_files", {{"projectType", "mod"}, {"paths", {fifo.string()}}});
  // Both lines must be reached: destroying a thread that is still joinable terminates the process.
  // So no ASSERT, which would return early, may stand between starting the thread and joining it.
  finished.set_value();
  writer.join();
  EXPECT_FALSE(r.ok) << r.json;
  EXPECT_EQ(r.json, "\"File error: " + fifo.string() + " is not a regular file\"");
  EXPECT_TRUE(names_in(game / "mods").empty());
}

TEST_F(ContentCommands, AFailedImportLeavesNoCutJar) {
  write_text(game / "mods/a.jar", "old");
  // One MiB, or 1048576 bytes, against the limit of 4096 below, so the copy can begin but can't
  // finish.
  write_text(app.dir / "a.jar", std::string(1 << 20, 'n'));
  // A file size limit makes the copy fail part-way (a full disk).
  struct sigaction ignore {
  }, old_action{};
  // By default SIGXFSZ kills the process when a write passes the limit. Ignored, it lets the write
  // fail with EFBIG, which the import can report.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old_action);
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // Only the soft limit goes down. The hard limit stays, as a process without privileges could not
  // raise it again afterwards.
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  Reply r = call("import_content_files",
                 {{"projectType", "mod"}, {"paths", {(app.dir / "a.jar").string()}}});
  // The limit covers the whole process, so it is lifted before anything else writes. It goes
  // before the signal action is put back, so that no write over the limit can meet the deadly
  // default.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  sigaction(SIGXFSZ, &old_action, nullptr);

  EXPECT_FALSE(r.ok) << r.json;
  EXPECT_TRUE(r.json.starts_with("\"File error: ")) << r.json;
  // The old jar must be whole and alone in the folder: neither cut short by the copy nor joined by
  // a partly written file.
  EXPECT_EQ(read_text(game / "mods/a.jar"), "old");
  EXPECT_EQ(names_in(game / "mods"), std::vector<std::string>{"a.jar"});
}

}  // namespace
}  // namespace quarn
