// Whole installs through the headless runner against the loopback mirror.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "instances/record.hpp"
#include "support/game_mirror.hpp"
#include "support/invoke_runner.hpp"
#include "support/temp_dir.hpp"
#include "util/hash.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::GameMirror;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// Gives each test its own mirror and home folder. A test writes instance files, runs the headless
// program as often as it needs, then inspects the data folder and the mirror's request counts.
// Nothing but those files carries over from one run to the next, so a second `install` behaves
// like a restart of the launcher.
class InstallE2E : public ::testing::Test {
 protected:
  GameMirror mirror;
  TempDir home;
  // Has to match the folder the runner uses below XDG_DATA_HOME, which `install` sets to `home`.
  fs::path data = home / "app.quarn.launcher";
  fs::path endpoints = home / "endpoints.json";

  void SetUp() override { write_text(endpoints, mirror.endpoints_json()); }

  // Writes the record straight to disk, so the instance exists before any run. Leaving out `java`
  // makes the install fetch a managed runtime; tests that aren't about the runtime pass an
  // existing program instead.
  void add_instance(const std::string& id, const std::string& game,
                    const std::string& loader = "vanilla",
                    std::optional<std::string> loader_version = {},
                    std::optional<std::string> java = {}) {
    Instance i = instance_default();
    i.id = id;
    i.name = "Test " + id;
    i.game_version = game;
    i.loader = loader;
    i.loader_version = std::move(loader_version);
    i.java_path = std::move(java);
    write_text(data / "instances" / id / "instance.json", instance_file_text(i));
  }

  Instance instance(const std::string& id) {
    return *read_instance_file(data / "instances" / id / "instance.json");
  }

  // Runs install_instance_cmd and returns the task's last update.
  json::Value install(const std::string& id, bool verify) {
    // The command answers with a task id while the work goes on, and the outcome arrives in later
    // update events; that is why the runner is told to wait for its tasks.
    json::Value args = {{"id", id}, {"verify", verify}};
    json::Value line = {{"id", 1}, {"cmd", "install_instance_cmd"}, {"args", args}};
    auto run =
        testing::run_invoke(line.dump() + "\n", {"--endpoints", endpoints.string(), "--wait-tasks"},
                            {"XDG_DATA_HOME=" + home.path().string()});
    const json::Value task = run.ok(1);
    auto updates = run.events("task://update");
    EXPECT_FALSE(updates.empty()) << run.raw;
    // The expectation above records a failure but doesn't end the function, and `back()` on an
    // empty list is undefined.
    if (updates.empty()) return nullptr;
    EXPECT_EQ(updates.back()["id"], task);
    return updates.back();
  }

  fs::path G() const { return data; }
};

// No Java path is set, so this is the test that covers the managed runtime.
TEST_F(InstallE2E, FreshVanillaInstallPlacesEverythingAndSecondRunFetchesNothing) {
  add_instance("modern", "1.20.1");
  auto last = install("modern", false);
  ASSERT_EQ(last["state"], "done") << last.dump();
  EXPECT_EQ(last["title"], "Installing Test modern");

  EXPECT_TRUE(fs::exists(G() / "versions/1.20.1/1.20.1.json"));
  EXPECT_EQ(read_text(G() / "versions/1.20.1/1.20.1.jar"),
            mirror.body(mirror.client_path("1.20.1")));
  EXPECT_TRUE(fs::exists(G() / "libraries/com/example/common/1.0/common-1.0.jar"));
  EXPECT_TRUE(fs::exists(G() / "libraries/org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-linux.jar"));
  // Archives for other systems are filtered out before downloading, not just left unused.
  EXPECT_FALSE(fs::exists(G() / "libraries/org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-windows.jar"));
  EXPECT_TRUE(fs::exists(G() / "libraries/com/example/plain/2.0/plain-2.0.jar"));
  EXPECT_TRUE(fs::exists(G() / "assets/indexes/5.json"));
  for (const auto& p : mirror.asset_object_paths("5"))
    EXPECT_TRUE(fs::exists(G() / "assets/objects" / p.substr(std::string("/assets/").size()))) << p;
  EXPECT_EQ(read_text(G() / "assets/log_configs/client-1.12.xml"), "<Configuration/>\n");
  EXPECT_TRUE(fs::is_directory(G() / "versions/1.20.1/natives"));
  EXPECT_TRUE(fs::is_directory(G() / "instances/modern/minecraft"));

  // The managed runtime, laid out for this machine.
  fs::path rt = G() / "runtimes/java-runtime-gamma";
  EXPECT_EQ(read_text(rt / ".quarn-complete"), GameMirror::kRuntimeName);
  // Looks at the owner's bit alone, enough to tell files marked executable from the rest.
  auto exec_bit = [](const fs::path& p) {
    return (fs::status(p).permissions() & fs::perms::owner_exec) != fs::perms::none;
  };
  EXPECT_TRUE(exec_bit(rt / "bin/java"));
  EXPECT_FALSE(exec_bit(rt / "lib/libjli.so"));
  EXPECT_TRUE(fs::is_symlink(rt / "legal/java.desktop/LICENSE"));
  EXPECT_EQ(read_text(rt / "legal/java.desktop/LICENSE"), "license\n");
  // `symlink_status` doesn't follow links. A plain `exists` would also be false for a dangling
  // link and so miss one that had been created.
  EXPECT_FALSE(fs::exists(fs::symlink_status(rt / "escape")));
  EXPECT_TRUE(fs::is_directory(rt / "conf"));
  EXPECT_EQ(instance("modern").installed_version, "1.20.1");

  // Clears the first run's requests so that what follows describes the second run alone.
  mirror.reset_hits();
  ASSERT_EQ(install("modern", false)["state"], "done");
  // Documents that are asked for on every run, and nothing else.
  auto requested = mirror.requested();
  // A set drops repeats: the check is about which documents are asked for, not how often.
  std::set<std::string> asked(requested.begin(), requested.end());
  EXPECT_EQ(asked, (std::set<std::string>{GameMirror::kManifest, GameMirror::kRuntimeIndex}));
}

TEST_F(InstallE2E, RepairRefetchesOnlyDamagedFilesAndSurvivesABadDownload) {
  add_instance("modern", "1.20.1", "vanilla", {}, "/bin/sh");
  ASSERT_EQ(install("modern", false)["state"], "done");

  // Same size, other bytes: only a repair notices.
  fs::path lib = G() / "libraries/com/example/common/1.0/common-1.0.jar";
  std::string good = read_text(lib);
  write_text(lib, std::string(good.size(), 'x'));
  // Takes the second object, so index 5 has to list at least two.
  std::string object = mirror.asset_object_paths("5")[1];
  // Drops the eight characters of `/assets/`, leaving the two-digit folder and the hash.
  fs::path object_file = G() / "assets/objects" / object.substr(8);
  write_text(object_file, "short");

  mirror.reset_hits();
  ASSERT_EQ(install("modern", false)["state"], "done");
  EXPECT_EQ(mirror.hits(object), 1u);  // wrong size is fetched even without verify
  // The damaged library has the listed size, so a run without verify accepts it and the damage is
  // still there for the repair below.
  EXPECT_EQ(read_text(lib), std::string(good.size(), 'x'));

  mirror.reset_hits();
  // Spoils one response. The repair has to check what it downloaded, reject it and ask again.
  mirror.corrupt("/libraries/com/example/common/1.0/common-1.0.jar", 1);
  auto last = install("modern", true);
  ASSERT_EQ(last["state"], "done") << last.dump();
  EXPECT_EQ(last["title"], "Repairing Test modern");
  EXPECT_EQ(read_text(lib), good);
  // Once corrupted in transit, once good.
  EXPECT_EQ(mirror.hits("/libraries/com/example/common/1.0/common-1.0.jar"), 2u);
  // Verifying reads the intact client jar from disk and doesn't fetch it again.
  EXPECT_EQ(mirror.hits(mirror.client_path("1.20.1")), 0u);
}

TEST_F(InstallE2E, LegacyVersionExtractsNativesAndMakesVirtualCopies) {
  add_instance("old", "1.7.10", "vanilla", {}, "/bin/sh");
  auto last = install("old", false);
  ASSERT_EQ(last["state"], "done") << last.dump();
  // Natives are unpacked per version, not per instance.
  fs::path natives = G() / "versions/1.7.10/natives";
  EXPECT_TRUE(fs::exists(natives / "liblwjgl.so"));
  EXPECT_TRUE(fs::exists(natives / "sub/x.so"));
  EXPECT_FALSE(fs::exists(natives / "META-INF"));
  EXPECT_TRUE(fs::exists(G() / "assets/virtual/legacy/lang/en_US.lang"));
  EXPECT_TRUE(fs::exists(G() / "assets/virtual/legacy/sounds/b.ogg"));
  // No temporary names left behind.
  for (const auto& e : fs::recursive_directory_iterator(natives))
    EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
}

TEST_F(InstallE2E, FabricWithItsLoaderVersionMergesTheProfile) {
  // Naming the loader version fixes the profile path and the ids expected below.
  add_instance("fab", "1.20.1", "fabric", "0.14.22", "/bin/sh");
  auto last = install("fab", false);
  ASSERT_EQ(last["state"], "done") << last.dump();
  EXPECT_TRUE(
      fs::exists(G() / "libraries/net/fabricmc/fabric-loader/0.14.22/fabric-loader-0.14.22.jar"));
  // The loader's ASM replaces the game's.
  EXPECT_TRUE(fs::exists(G() / "libraries/org/ow2/asm/asm/9.7/asm-9.7.jar"));
  // Both documents list ASM, 9.6 from the game and 9.7 from the loader. Merging drops the older
  // entry before the downloads are planned, so it never reaches the disk.
  EXPECT_FALSE(fs::exists(G() / "libraries/org/ow2/asm/asm/9.6/asm-9.6.jar"));
  fs::path stored = G() / "versions/fabric-loader-0.14.22-1.20.1/fabric-loader-0.14.22-1.20.1.json";
  EXPECT_TRUE(fs::exists(stored));
  // The record names the merged profile, not the bare game version.
  EXPECT_EQ(instance("fab").installed_version, "fabric-loader-0.14.22-1.20.1");
  EXPECT_EQ(instance("fab").loader_version, "0.14.22");

  // With the service failing, the stored profile serves.
  mirror.put(mirror.fabric_profile_path("1.20.1", "0.14.22"), "not json");
  ASSERT_EQ(install("fab", false)["state"], "done");
  // The unreadable answer must not overwrite the stored profile, or the next failure would have
  // nothing to fall back on.
  EXPECT_NE(read_text(stored), "not json");
}

TEST_F(InstallE2E, OfflineInstallUsesTheCachedManifestAndStoredFiles) {
  add_instance("modern", "1.20.1", "vanilla", {}, "/bin/sh");
  add_instance("old", "1.7.10", "vanilla", {}, "/bin/sh");
  ASSERT_EQ(install("modern", false)["state"], "done");
  // Comes after one complete install, which left the manifest and the files of 1.20.1 on disk but
  // no document for 1.7.10.
  mirror.set_offline(true);
  EXPECT_EQ(install("modern", false)["state"], "done");
  // A version never installed can't be had without its document.
  auto failed = install("old", false);
  EXPECT_EQ(failed["state"], "failed");
  EXPECT_NE(failed["error"].get<std::string>().find("1.7.10"), std::string::npos) << failed.dump();
}

// The instance is looked up before a task is created, so the error is the command's own reply and
// no update event follows. That is also why this run doesn't wait for tasks.
TEST_F(InstallE2E, UnknownInstanceFailsWithoutATask) {
  json::Value line = {
      {"id", 1}, {"cmd", "install_instance_cmd"}, {"args", {{"id", "nope"}, {"verify", false}}}};
  auto run = testing::run_invoke(line.dump() + "\n", {"--endpoints", endpoints.string()},
                                 {"XDG_DATA_HOME=" + home.path().string()});
  EXPECT_EQ(run.reply(1)["error"], "Instance 'nope' was not found or is damaged.");
  EXPECT_TRUE(run.events("task://update").empty());
}

}  // namespace
}  // namespace quarn
