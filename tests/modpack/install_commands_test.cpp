// The two install commands through the headless runner, with the pack's
// files on the loopback Modrinth's CDN and the game from the loopback
// mirror: what lands in the game folder, the record, the selection and the
// order of the events; the version a project install picks and the cache it
// leaves; the zip archives an import looks into.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <set>

#include "modpack/install.hpp"
#include "platform/system_memory.hpp"
#include "support/game_mirror.hpp"
#include "support/invoke_runner.hpp"
#include "support/modrinth_service.hpp"
#include "support/mrpack_fixture.hpp"
#include "support/temp_dir.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::GameMirror;
using testing::InvokeRun;
using testing::ModrinthService;
using testing::MrpackBuilder;
using testing::TempDir;
using testing::write_text;

// Each test gets its own loopback mirror, loopback Modrinth and home folder, and drives the
// launcher through the headless runner as a script of commands. The home folder outlives a single
// run, so a second run() in the same test finds the instances and settings the first one left. The
// helpers then read the run's output lines: at() for positions, stages() for the task's progress.
struct InstallCommands : ::testing::Test {
  GameMirror mirror;
  ModrinthService modrinth;
  TempDir home;
  // Built from `home`, so it has to stay declared after it: members are initialised in the order
  // they are declared.
  fs::path data = home / "app.quarn.launcher";

  // Each call becomes one JSON line with an id counting up from 1, so the reply to the first call
  // is r.ok(1) or r.reply(1), to the second r.ok(2), and so on.
  InvokeRun run(const std::vector<std::pair<std::string, Value>>& calls) {
    write_text(home / "endpoints.json", testing::pack_endpoints_json(mirror, modrinth));
    std::string script;
    for (int n = 0; const auto& [cmd, args] : calls)
      script += Value{{"id", ++n}, {"cmd", cmd}, {"args", args}}.dump() + "\n";
    // XDG_DATA_HOME is the test's home, which is what makes `data` the folder the launcher writes
    // to.
    return testing::run_invoke(script,
                               {"--endpoints", (home / "endpoints.json").string(), "--wait-tasks"},
                               {"XDG_DATA_HOME=" + home.path().string()});
  }
  // The line number of each event named `name`, in order.
  static std::vector<std::size_t> at(const InvokeRun& r, const std::string& name) {
    // The numbers index r.lines, which holds events of all names and replies too, so positions of
    // two different events can be compared to tell which came first. A line without an "event" key
    // reads as "" and is passed over.
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < r.lines.size(); ++i)
      if (r.lines[i].value("event", "") == name) out.push_back(i);
    return out;
  }
  // The stages in the order they were entered, with runs of the same stage folded into one:
  // updates of Preparing, Preparing, Reading modpack give two entries. A stage that comes back
  // after another one is listed again.
  static std::vector<std::string> stages(const InvokeRun& r) {
    std::vector<std::string> out;
    for (const Value& u : r.events("task://update"))
      if (out.empty() || out.back() != u["stage"]) out.push_back(u["stage"]);
    return out;
  }
};

// One import is checked from three sides: the files in the game folder, the record and the saved
// selection, and the order in which the events were sent.
TEST_F(InstallCommands, ImportingARealisticPackInstallsItAndSelectsIt) {
  testing::RealisticPack pack = testing::realistic_fabric_pack(modrinth, {.file_count = 40});
  const fs::path file = pack.builder.write(home / "My Pack.mrpack");
  const InvokeRun r = run({{"import_modpack_file", {{"path", file.string()}}}});
  const Value view = r.ok(1);
  ASSERT_TRUE(view.is_object()) << r.raw;

  const fs::path game = view["resolvedGameDir"].get<std::string>();
  EXPECT_EQ(testing::game_folder_faults(pack, game), std::vector<std::string>{});
  // `absent` holds paths that must not turn up in the game folder, which a check of the expected
  // files alone might not notice.
  for (const std::string& gone : pack.absent) EXPECT_FALSE(fs::exists(game / gone)) << gone;
  EXPECT_EQ(view["icon"], "pack");
  EXPECT_EQ(view["loader"], "fabric");
  // The expected memory is worked out from this machine's own total, so the check holds whatever
  // the test runs on.
  EXPECT_EQ(view["memoryMb"], modpack_memory_mb(total_memory_bytes()));
  // A pack imported from a file has no project behind it, so both ids and the icon are null and
  // only the title, taken from the pack, is filled in.
  EXPECT_EQ(view["modpack"], (Value{{"projectId", nullptr},
                                    {"versionId", nullptr},
                                    {"title", "Realistic Fabric Pack"},
                                    {"iconUrl", nullptr}}));
  EXPECT_TRUE(fs::exists(file)) << "an imported file is left in place";
  // Read from the disk and not from an event, so this shows that the selection was saved and not
  // merely announced.
  const Value settings = Value::parse(testing::read_text(data / "settings.json"));
  EXPECT_EQ(settings["selectedInstance"], view["id"]);

  const auto updates = r.events("task://update");
  ASSERT_FALSE(updates.empty());
  // The task is titled after the file, "My Pack.mrpack" without its extension, while the record
  // above has the title from inside the pack.
  EXPECT_EQ(updates.back()["title"], "Importing My Pack");
  EXPECT_EQ(updates.back()["kind"], "modpack");
  EXPECT_EQ(updates.back()["state"], "done");
  const auto seen = stages(r);
  // Has to stop the test when it fails, because the next check takes begin() + 4.
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 4),
            (std::vector<std::string>{"Preparing", "Reading modpack", "Downloading modpack files",
                                      "Applying modpack configuration"}));

  const auto settings_at = at(r, "settings://changed");
  const auto changed_at = at(r, "instances://changed");
  const auto update_at = at(r, "task://update");
  // Exactly one of each event is required, which also makes the [0] used from here on valid.
  ASSERT_EQ(settings_at.size(), 1u);
  ASSERT_EQ(changed_at.size(), 1u);
  EXPECT_TRUE(r.lines[changed_at[0]]["payload"].is_null());
  EXPECT_LT(settings_at[0], changed_at[0]);
  // Every stage of the install, the version's included, comes first; only
  // the task's end follows.
  std::string stage_before;
  for (std::size_t i : update_at) {
    const std::string stage = r.lines[i]["payload"]["stage"];
    if (i < settings_at[0])
      stage_before = stage;
    else
      EXPECT_EQ(stage, stage_before) << "a stage began after the selection";
  }
  // Applying the configuration is the pack's own last stage, so if it were still current when the
  // instance was selected, the game version would not have been installed first.
  EXPECT_NE(stage_before, "Applying modpack configuration") << "the version was not installed";
  // The last update follows the instances event, so whoever sees the task end has already been
  // told of the new instance.
  EXPECT_GT(update_at.back(), changed_at[0]);
}

// A pack's name is another program's text: the instance keeps what a name
// the player types may hold, so its record stays a record (a 20 MiB name
// once made one too large to read back).
TEST_F(InstallCommands, APackOfAHugeNameBecomesAnInstanceOfABoundedName) {
  // 20 << 20 is 20,971,520 characters, all of them one byte long, so the substr below cuts by
  // characters and bytes alike.
  const std::string huge(20 << 20, 'N');
  const fs::path file = MrpackBuilder(huge).write(home / "Huge.mrpack");
  const Value view = run({{"import_modpack_file", {{"path", file.string()}}}}).ok(1);
  ASSERT_TRUE(view.is_object());
  EXPECT_EQ(view["name"], huge.substr(0, kMaxInstanceNameChars));
  // The title in the record is bounded like the name; left long, it alone would make the record
  // huge.
  EXPECT_EQ(view["modpack"]["title"], view["name"]);
  // The file itself is measured, so an overlong copy of the name in any field would show here.
  EXPECT_LT(fs::file_size(fs::path(view["path"].get<std::string>()) / "instance.json"), 4096u);
}

// No version is named in the call, so the install has to choose one. The pack, the title given by
// the caller and the wrong candidates all carry different names, so the checks can tell which
// source each value came from.
TEST_F(InstallCommands, InstallingAProjectTakesItsLatestReleaseAndEmptiesTheCache) {
  const std::string jar = "the pack's one mod";
  MrpackBuilder release("Cool Pack");
  release.file(
      testing::mrpack_file("mods/cool.jar", jar, modrinth.serve_file("/data/pack/cool.jar", jar)));
  release.override_file("config/cool.toml", "on = true\n");
  // These bytes are served twice, as the beta version and as the wrongly capitalised file of the
  // release. Installing either would name the instance "Cool Pack Beta" and fail the name check.
  MrpackBuilder beta("Cool Pack Beta");
  modrinth.add_project("cool", "Cool Pack", "modpack");
  // Neither a zip nor a name in capitals is the pack.
  modrinth.add_version("cool", "v-release",
                       {{"COOL.MRPACK", beta.bytes()},
                        {"cool.zip", "not a pack"},
                        {"cool-1.0.mrpack", release.bytes()}},
                       {{"version_type", "release"}});
  modrinth.add_version("cool", "v-beta", "cool-2.0.mrpack", beta.bytes(),
                       {{"version_type", "beta"}});

  const InvokeRun r = run({{"install_modpack",
                            {{"projectId", "cool"},
                             {"title", "Cool Pack!"},
                             {"iconUrl", "https://cdn.example/cool.png"}}}});
  const Value view = r.ok(1);
  ASSERT_TRUE(view.is_object()) << r.raw;
  // The instance is named by the pack, "Cool Pack", while the record's title keeps the caller's
  // "Cool Pack!".
  EXPECT_EQ(view["name"], "Cool Pack");
  EXPECT_EQ(view["modpack"], (Value{{"projectId", "cool"},
                                    {"versionId", "v-release"},
                                    {"title", "Cool Pack!"},
                                    {"iconUrl", "https://cdn.example/cool.png"}}));
  const fs::path game = view["resolvedGameDir"].get<std::string>();
  EXPECT_EQ(testing::read_text(game / "mods/cool.jar"), jar);
  EXPECT_EQ(testing::read_text(game / "config/cool.toml"), "on = true\n");

  // Only the project's own files lie under /data/cool/; the mod is served from /data/pack/ and
  // isn't counted. One request therefore means that neither the beta nor the other two files of
  // the release were fetched.
  const auto files = modrinth.requests_to("/data/cool/");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].target.ends_with("/cool-1.0.mrpack")) << files[0].target;
  // The downloaded pack is only needed during the install and is gone from the cache afterwards.
  EXPECT_FALSE(fs::exists(data / "cache/modpacks/cool-1.0.mrpack"));
  const auto updates = r.events("task://update");
  EXPECT_EQ(updates.back()["title"], "Installing Cool Pack!");
  const auto seen = stages(r);
  ASSERT_GE(seen.size(), 4u);
  // Starts at the second stage and ends with the fourth. Finding a version and downloading the
  // pack come before "Reading modpack" here, two stages the import of a file doesn't have.
  EXPECT_EQ(std::vector<std::string>(seen.begin() + 1, seen.begin() + 4),
            (std::vector<std::string>{"Finding the right version", "Downloading modpack",
                                      "Reading modpack"}));
}

// Four zips with four outcomes: a CurseForge pack, a Modrinth pack, a file that is no archive and
// a path with nothing there. The endings .Zip and .ZIP also show that the case of the extension
// doesn't matter.
TEST_F(InstallCommands, ZipArchivesAreLookedIntoBeforeAnyTask) {
  write_text(home / "Curse.Zip", testing::curseforge_zip());
  MrpackBuilder both("Both Pack");
  // With both a Modrinth index and a CurseForge manifest in one archive, the index decides and the
  // pack is imported.
  both.entry("manifest.json", testing::curseforge_manifest_text());
  const fs::path upper = both.write(home / "Both.ZIP");
  write_text(home / "broken.zip", "not an archive");

  const InvokeRun r = run({{"import_modpack_file", {{"path", (home / "Curse.Zip").string()}}},
                           {"import_modpack_file", {{"path", upper.string()}}},
                           {"import_modpack_file", {{"path", (home / "broken.zip").string()}}},
                           {"import_modpack_file", {{"path", (home / "absent.zip").string()}}}});
  EXPECT_EQ(r.reply(1)["error"],
            "This is a CurseForge modpack. CurseForge packs need the CurseForge API, which Quarn "
            "doesn't support yet — look for the same pack on Modrinth.");
  EXPECT_EQ(r.ok(2)["name"], "Both Pack");
  EXPECT_TRUE(r.reply(3)["error"].get<std::string>().starts_with("Archive error")) << r.reply(3);
  EXPECT_TRUE(r.reply(4)["error"].get<std::string>().starts_with("File error")) << r.reply(4);
  // A set folds the many updates of one task into a single title. Only "Importing Both" may be
  // left, so the three refused calls never showed a task.
  std::set<std::string> titles;
  for (const Value& u : r.events("task://update")) titles.insert(u["title"]);
  EXPECT_EQ(titles, std::set<std::string>{"Importing Both"});
}

// A pack is opened once, as a regular file: a FIFO would hold the import at
// "Reading modpack" for ever, and a link could lead anywhere. Each ends at
// once with the sentence that names it, and leaves nothing.
TEST_F(InstallCommands, APackThatIsNoRegularFileEndsAtOnce) {
  // The link leads to a pack that would import, so being a link is the only thing that can get it
  // refused.
  const fs::path real = MrpackBuilder("Real Pack").write(home / "real.mrpack");
  fs::create_symlink(real, home / "link.mrpack");
  for (const char* fifo : {"fifo.mrpack", "fifo.zip"})
    ASSERT_EQ(::mkfifo((home / fifo).c_str(), 0644), 0);
  // The replies are matched to the packs by position, so ids 1 to 3 follow this order. The FIFO is
  // tried under both extensions because zips are looked into earlier than .mrpack files.
  const std::vector<fs::path> packs{home / "fifo.mrpack", home / "link.mrpack", home / "fifo.zip"};
  std::vector<std::pair<std::string, Value>> calls;
  for (const fs::path& pack : packs)
    calls.push_back({"import_modpack_file", {{"path", pack.string()}}});
  const InvokeRun r = run(calls);
  // Refused commands are ordinary replies; the runner itself still ends normally.
  EXPECT_EQ(r.exit_code, 0) << r.err;
  for (int id = 1; const fs::path& pack : packs)
    EXPECT_EQ(r.reply(id++)["error"], "File error: " + pack.string() + " is not a regular file");
  std::error_code ec;
  // An instances folder that was never made is as good as an empty one: is_empty then returns
  // false but sets `ec`, which is read after it.
  EXPECT_TRUE(fs::is_empty(data / "instances", ec) || ec) << "an instance was begun";
}

// A round trip: import a pack, export the instance, import the export, and compare the two game
// folders file by file.
TEST_F(InstallCommands, AnExportedInstanceImportsWithTheSameContent) {
  testing::RealisticPack pack = testing::realistic_fabric_pack(modrinth, {.file_count = 24});
  const fs::path file = pack.builder.write(home / "pack.mrpack");
  const Value first = run({{"import_modpack_file", {{"path", file.string()}}}}).ok(1);
  ASSERT_TRUE(first.is_object());
  const fs::path out = home / "again.mrpack";
  // Used for the export and for the comparison, so exactly what was asked to be exported is
  // compared.
  const std::vector<std::string> include = {"mods", "resourcepacks", "shaderpacks", "config",
                                            "options.txt"};
  const InvokeRun r = run({{"export_modpack",
                            {{"id", first["id"]},
                             {"options",
                              {{"name", "Again"},
                               {"version", "1"},
                               {"summary", nullptr},
                               {"include", include},
                               {"outPath", out.string()}}}}}});
  EXPECT_EQ(r.ok(1), out.string());
  // Commands run at once: the import waits for the export's run to end.
  const Value second = run({{"import_modpack_file", {{"path", out.string()}}}}).ok(1);
  ASSERT_TRUE(second.is_object());
  // With the same id for both, the comparison below would hold a folder against itself.
  EXPECT_NE(second["id"], first["id"]);

  // Maps each file's path relative to the game folder to its bytes. An entry of `include` may be a
  // single file such as options.txt, a folder that is walked, or missing, in which case it adds
  // nothing.
  auto tree = [&](const Value& view) {
    const fs::path game = view["resolvedGameDir"].get<std::string>();
    std::map<std::string, std::string> files;
    for (const std::string& top : include) {
      if (fs::is_regular_file(game / top)) files[top] = testing::read_text(game / top);
      if (!fs::is_directory(game / top)) continue;
      for (const auto& e : fs::recursive_directory_iterator(game / top))
        if (e.is_regular_file())
          files[fs::relative(e.path(), game).generic_string()] = testing::read_text(e.path());
    }
    return files;
  };
  const auto before = tree(first);
  // Keeps the comparison from passing on two empty or nearly empty trees.
  EXPECT_GT(before.size(), 20u);
  EXPECT_EQ(tree(second), before);
}

}  // namespace
}  // namespace quarn
