// Removing, restoring, emptying and importing through the headless runner,
// also with the instance's game folder on another file system.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <stdexcept>

#include "support/invoke_session.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::InvokeSession;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// Each test makes its instance through create_instance and then touches only the folders the
// runner reports. Members are destroyed in reverse order, so the session goes before the temporary
// folder it works in.
class TrashFlow : public ::testing::Test {
 protected:
  TempDir home;
  std::unique_ptr<InvokeSession> session;
  std::string id;
  fs::path game;
  fs::path inst_dir;

  void SetUp() override {
    // The data home points into the temporary folder, so the instance is created there and not
    // among the user's own data.
    session = std::make_unique<InvokeSession>(
        std::vector<std::string>{},
        std::vector<std::string>{"XDG_DATA_HOME=" + home.path().string()});
    Value made = session->ok("create_instance", {{"req",
                                                  {{"name", "Content"},
                                                   {"gameVersion", "1.20.1"},
                                                   {"loader", "fabric"},
                                                   {"loaderVersion", "0.15.0"}}}});
    id = made["id"];
    game = session->ok("get_instance", {{"id", id}})["resolvedGameDir"].get<std::string>();
    // The trash and content.json are looked for here, beside the game folder. This path stays the
    // same when a test later points gameDir elsewhere.
    inst_dir = game.parent_path();
  }
  void TearDown() override { session->finish(); }

  Value trash() { return session->ok("list_trash", {{"id", id}}); }
};

TEST_F(TrashFlow, RemoveStopsAtTheFirstMissingKeyThenRestoreAndEmpty) {
  write_text(game / "mods/a.jar", "a");
  write_text(game / "mods/c.jar", "c");
  // Keys are handled in order without a rollback: a.jar is already in the trash when b.jar is
  // found missing, and c.jar is never reached.
  EXPECT_EQ(session->refused("remove_content",
                             {{"id", id}, {"keys", {"mods/a.jar", "mods/b.jar", "mods/c.jar"}}}),
            "b.jar is no longer in the instance folder.");
  EXPECT_FALSE(fs::exists(game / "mods/a.jar"));
  EXPECT_EQ(read_text(game / "mods/c.jar"), "c");
  Value items = trash();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]["key"], "mods/a.jar");
  EXPECT_EQ(items[0]["wasEnabled"], true);

  // A restore names the trash file, not the key. It moves the file back and takes its row out of
  // the list.
  EXPECT_TRUE(
      session->ok("restore_trash", {{"id", id}, {"trashName", items[0]["trashName"]}}).is_null());
  EXPECT_EQ(read_text(game / "mods/a.jar"), "a");
  EXPECT_EQ(trash(), Value::array());

  EXPECT_TRUE(session->ok("remove_content", {{"id", id}, {"keys", {"mods/c.jar"}}}).is_null());
  EXPECT_TRUE(session->ok("empty_trash", {{"id", id}}).is_null());
  // Emptying removes the folder itself, so both listing and a second emptying have to cope with
  // there being none.
  EXPECT_FALSE(fs::exists(inst_dir / ".trash"));
  EXPECT_EQ(trash(), Value::array());
  EXPECT_TRUE(session->ok("empty_trash", {{"id", id}}).is_null()) << "no trash folder";
  EXPECT_EQ(session->refused("empty_trash", {{"id", "a/b"}}), "Invalid instance id");
}

TEST_F(TrashFlow, ImportCopiesPickedFilesIntoTheKindsFolder) {
  write_text(home / "picked/Fast.JAR", "jar");
  write_text(home / "picked/look.zip", "zip");
  // The extension is matched without regard to case and the name is kept as it was. The answer is
  // the number of files copied, here 1.
  EXPECT_EQ(session->ok("import_content_files", {{"id", id},
                                                 {"projectType", "mod"},
                                                 {"paths", {(home / "picked/Fast.JAR").string()}}}),
            1);
  EXPECT_EQ(read_text(game / "mods/Fast.JAR"), "jar");
  EXPECT_EQ(read_text(home / "picked/Fast.JAR"), "jar") << "the source stays";
  // The same look.zip is refused as a mod and accepted below as a resource pack, so the extension
  // is judged by the project type asked for.
  EXPECT_EQ(
      session->refused(
          "import_content_files",
          {{"id", id}, {"projectType", "mod"}, {"paths", {(home / "picked/look.zip").string()}}}),
      "look.zip isn't a mod (.jar).");
  EXPECT_EQ(session->ok("import_content_files", {{"id", id},
                                                 {"projectType", "resourcepack"},
                                                 {"paths", {(home / "picked/look.zip").string()}}}),
            1);
  EXPECT_EQ(read_text(game / "resourcepacks/look.zip"), "zip");
  // The imported file is an ordinary content file from now on.
  EXPECT_TRUE(
      session->ok("set_content_enabled", {{"id", id}, {"key", "mods/Fast.JAR"}, {"enabled", false}})
          .is_null());
  EXPECT_TRUE(fs::exists(game / "mods/Fast.JAR.disabled"));
}

// False also when either path can't be read, not just when the devices differ.
bool same_device(const fs::path& a, const fs::path& b) {
  struct stat x {
  }, y{};
  return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev;
}

TEST_F(TrashFlow, AGameFolderOnAnotherFileSystemTrashesAndRestores) {
  // mkdtemp writes the chosen name over the X's in place, so it needs a writable buffer.
  std::string tmpl = "/dev/shm/quarn-game-XXXXXX";
  ASSERT_TRUE(::mkdtemp(tmpl.data()));
  const fs::path other = tmpl;
  // Declared right after the folder is made, so a skip or a failed ASSERT, which both return
  // early, still removes it. The error_code form keeps remove_all from throwing file system errors
  // out of the destructor.
  struct Cleanup {
    fs::path p;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(p, ec);
    }
  } cleanup{other};
  // A plain rename fails only across file systems. On a single one the test would pass without
  // trying the move it is about.
  if (same_device(other, inst_dir)) GTEST_SKIP() << "/dev/shm is not a file system apart";

  Value inst = session->ok("get_instance", {{"id", id}});
  inst.erase("resolvedGameDir");
  inst.erase("resolvedGameDirExists");
  inst.erase("running");
  inst["gameDir"] = other.string();
  // ask returns the whole answer with its ok flag, so a refusal can be printed.
  Value updated = session->ask("update_instance", {{"instance", inst}});
  ASSERT_EQ(updated["ok"], true) << updated;

  // On disk the mod has the .disabled suffix, while its key in content.json and in the removal has
  // none. The pack is a folder, so a whole tree has to cross over.
  write_text(other / "mods/a.jar.disabled", "disabled mod");
  write_text(other / "resourcepacks/pack/pack.mcmeta", "{}");
  write_text(inst_dir / "content.json", R"({"mods/a.jar": {"title": "Alpha", "size": 12}})");
  EXPECT_TRUE(
      session->ok("remove_content", {{"id", id}, {"keys", {"mods/a.jar", "resourcepacks/pack"}}})
          .is_null());
  EXPECT_FALSE(fs::exists(other / "mods/a.jar.disabled"));
  EXPECT_FALSE(fs::exists(other / "resourcepacks/pack"));
  // Newest first: the pack was removed last and is items[0], the mod is items[1].
  Value items = trash();
  ASSERT_EQ(items.size(), 2u);
  // The trashed file is in the instance's own folder, no longer on the file system it came from.
  EXPECT_EQ(read_text(inst_dir / ".trash" / items[1]["trashName"].get<std::string>()),
            "disabled mod");
  EXPECT_EQ(items[1]["title"], "Alpha");
  EXPECT_EQ(
      read_text(inst_dir / ".trash" / items[0]["trashName"].get<std::string>() / "pack.mcmeta"),
      "{}");

  // The rows were read before the loop, so each trash name is still at hand while the restores
  // rewrite the list.
  for (const Value& item : items)
    EXPECT_TRUE(
        session->ok("restore_trash", {{"id", id}, {"trashName", item["trashName"]}}).is_null());
  EXPECT_EQ(read_text(other / "mods/a.jar.disabled"), "disabled mod");
  EXPECT_EQ(read_text(other / "resourcepacks/pack/pack.mcmeta"), "{}");
  // The entry left content.json with the removal and has to come back with its title.
  EXPECT_NE(read_text(inst_dir / "content.json").find("\"title\": \"Alpha\""), std::string::npos);
  EXPECT_EQ(trash(), Value::array());
  // Restoring the last item leaves the folder and its list in place, unlike empty_trash.
  for (const auto& e : fs::directory_iterator(inst_dir / ".trash"))
    EXPECT_EQ(e.path().filename(), "trash.json") << "a copy was left behind";
}

}  // namespace
}  // namespace quarn
