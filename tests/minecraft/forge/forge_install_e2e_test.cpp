// Forge and NeoForge installs through the headless runner, from fixture
// installers on the loopback mirror, with the fake processor run by a real JVM.

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <thread>

#include "instances/record.hpp"
#include "support/fake_game.hpp"
#include "support/forge_installer.hpp"
#include "support/game_mirror.hpp"
#include "support/invoke_runner.hpp"
#include "support/invoke_session.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_until.hpp"
#include "util/hash.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::FixtureInstaller;
using testing::FixtureLibrary;
using testing::FixtureProcessor;
using testing::GameMirror;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// Serves both as the packed patch and as the expected patched jar, because the first processor
// just copies it. Its SHA-1 is therefore the declared output hash as well.
const std::string kPatch = "binary patch for the client";

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A new-style installer: a data file copied into a library by the first
// processor, a server-only processor, and a second client processor with a
// packed library on its class path that writes a file checked in upper case.
FixtureInstaller standard(const std::string& loader = "forge",
                          const std::string& loader_version = "47.2.0") {
  FixtureInstaller f;
  f.loader = loader;
  f.loader_version = loader_version;
  const std::string forge = "net.minecraftforge:forge:1.20.1-" + loader_version;
  f.entries = {{"data/client.lzma", kPatch}};
  // Three kinds of value stand here: a path starting with a slash is an entry in the installer,
  // square brackets hold a Maven coordinate that becomes a path under libraries, and single quotes
  // hold a literal. The ROOT given here has to lose to the game data folder; if it didn't, the run
  // log would not be where the tests read it.
  f.data = {{"BINPATCH", {{"client", "/data/client.lzma"}, {"server", "/data/server.lzma"}}},
            {"PATCHED", {{"client", "[" + forge + ":client]"}}},
            {"PATCHED_SHA", {{"client", "'" + sha1_hex(kPatch) + "'"}}},
            {"ROOT", {{"client", "not the root"}}}};
  const std::string log = "{ROOT}/processor-runs.log";
  FixtureProcessor copy;
  copy.args = {"--log", log, "--copy", "{BINPATCH}", "{PATCHED}"};
  // A declared output maps a file to its hash. A processor is skipped when its files already
  // match, which the rerun tests depend on.
  copy.outputs = {{"{PATCHED}", "{PATCHED_SHA}"}};
  FixtureProcessor server;
  // Installs here are for the client, so this one must be passed over. If it ran, it would leave a
  // file that the first test looks for.
  server.sides = std::vector<std::string>{"server"};
  server.args = {"--log", log, "--write", "{ROOT}/server-only", "x"};
  FixtureProcessor extra;
  extra.classpath = {"quarn.test:helper:1.0"};
  extra.args = {"--log", log, "--write", "[" + forge + ":extra]", "extra"};
  // The hash is in capitals, so the check has to compare hex without regard to case.
  extra.outputs = {{"[" + forge + ":extra]", "'" + upper(sha1_hex("extra")) + "'"}};
  f.processors = {copy, server, extra};
  // The third field says whether the jar is packed in the installer; the last two are its download
  // URL and its path, where a test needs them.
  f.profile_libraries = {{"quarn.test:helper:1.0", "helper classes", true, {}, {}}};
  f.version_libraries = {
      {forge + ":universal", "universal classes", true, {}, {}},
      {"net.minecraftforge:fmlcore:1.20.1-" + loader_version, "fml core", false, {}, {}}};
  return f;
}

// Runs installs against a private mirror and data folder. gtest builds the fixture anew for each
// test, so nothing carries over between tests, while several installs inside one test share the
// same files and run log.
class ForgeInstall : public ::testing::Test {
 protected:
  GameMirror mirror;
  TempDir home;
  // Members are initialised in the order they are declared, so `data` must stay below `home`, and
  // `runs_log` below `data`.
  fs::path data = home / "app.quarn.launcher";
  fs::path endpoints = home / "endpoints.json";
  fs::path runs_log = data / "processor-runs.log";

  void SetUp() override {
    if (!fs::exists(testing::java_executable())) GTEST_SKIP() << "no Java 17 here";
    write_text(endpoints, mirror.endpoints_json());
  }

  // Writes the instance record straight to disk, replacing one with the same id. With no loader
  // version the install is left to choose the recommended one and store it.
  void add_instance(const std::string& id, const std::string& game, const std::string& loader,
                    std::optional<std::string> loader_version) {
    Instance i = instance_default();
    i.id = id;
    i.name = "Test " + id;
    i.game_version = game;
    i.loader = loader;
    i.loader_version = std::move(loader_version);
    i.java_path = testing::java_executable().string();
    write_text(data / "instances" / id / "instance.json", instance_file_text(i));
  }

  std::vector<std::string> args() const {
    // Keeps the runner alive until its tasks end; without it the last update in the output might
    // not be the final one.
    return {"--endpoints", endpoints.string(), "--wait-tasks"};
  }
  std::vector<std::string> env() const { return {"XDG_DATA_HOME=" + home.path().string()}; }

  // Installs each instance in one run, all at once; the last update of each task.
  std::vector<Value> install(const std::vector<std::string>& ids, bool verify = false) {
    std::string input;
    for (std::size_t n = 0; n < ids.size(); ++n) {
      // Command ids count from 1, so ids[0] is answered under id 1, and the answer's value is the
      // task id by which its updates are picked out.
      Value line = {{"id", n + 1},
                    {"cmd", "install_instance_cmd"},
                    {"args", {{"id", ids[n]}, {"verify", verify}}}};
      input += line.dump() + "\n";
    }
    auto run = testing::run_invoke(input, args(), env());
    last_run = run;
    std::vector<Value> last;
    for (std::size_t n = 0; n < ids.size(); ++n) {
      const Value task = run.ok(static_cast<int>(n + 1));
      Value found;
      for (const auto& u : run.events("task://update"))
        if (u["id"] == task) found = u;
      last.push_back(found);
    }
    return last;
  }
  Value install(const std::string& id, bool verify = false) {
    return install(std::vector<std::string>{id}, verify).front();
  }

  // The task's stages in the order they were first shown.
  std::vector<std::string> stages() const {
    std::vector<std::string> out;
    for (const auto& u : last_run.events("task://update")) {
      std::string s = u["stage"];
      if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
    }
    return out;
  }

  std::vector<std::string> processor_runs() const {
    std::vector<std::string> out;
    // The processors append to this log over a whole test, so the counts in the tests are totals
    // over its installs, and no log means no processor has run.
    if (!fs::exists(runs_log)) return out;
    std::stringstream s(read_text(runs_log));
    for (std::string line; std::getline(s, line);) out.push_back(line);
    return out;
  }

  bool requested_under(const std::string& prefix) const {
    for (const auto& p : mirror.requested())
      if (p.starts_with(prefix)) return true;
    return false;
  }

  Instance instance(const std::string& id) {
    return *read_instance_file(data / "instances" / id / "instance.json");
  }

  testing::InvokeRun last_run;
};

bool is_update(const Value& line) {
  return line.contains("event") && line["event"] == "task://update" && line.contains("payload");
}

// Tests for a subsequence: other entries may lie between the wanted ones. {A, B, C} holds {A, C}
// but not {C, A}. With a single wanted entry it's a plain membership test.
bool in_order(const std::vector<std::string>& all, const std::vector<std::string>& wanted) {
  auto at = all.begin();
  for (const auto& w : wanted) {
    at = std::find(at, all.end(), w);
    if (at == all.end()) return false;
  }
  return true;
}

std::vector<std::string> top_level_keys(const std::string& text) {
  std::vector<std::string> keys;
  auto doc = json::parse_document(text);
  if (doc)
    for (const auto& [k, v] : doc->members) keys.push_back(k);
  return keys;
}

TEST_F(ForgeInstall, NewStyleWithTheRecommendedVersionThenTheShortCut) {
  testing::serve_installer(mirror, standard());
  add_instance("forge", "1.20.1", "forge", std::nullopt);
  auto last = install("forge");
  ASSERT_EQ(last["state"], "done") << last.dump() << last_run.err;
  // The record had no version, so the install must have written back the one it chose.
  EXPECT_EQ(instance("forge").loader_version, "47.2.0");
  EXPECT_TRUE(in_order(stages(), {"Downloading Minecraft", "Downloading Forge installer",
                                  "Downloading Forge libraries", "Patching Minecraft for Forge",
                                  "Checking game files"}))
      << fmt::format("{}", fmt::join(stages(), " | "));

  const fs::path dir = data / "versions/1.20.1-forge-47.2.0";
  const std::string text = read_text(dir / "1.20.1-forge-47.2.0.json");
  EXPECT_EQ(top_level_keys(text),
            (std::vector<std::string>{"id", "inheritsFrom", "mainClass", "minecraftArguments",
                                      "arguments", "assetIndex", "assets", "downloads", "libraries",
                                      "javaVersion", "type", "logging"}));
  EXPECT_EQ(json::parse_value(text)->at("id"), "1.20.1-forge-47.2.0");
  // This marker is what tells a finished install from a broken-off one; a failed or cancelled
  // install must not leave it.
  EXPECT_EQ(read_text(dir / ".quarn-installed"), "ok");
  const fs::path forge = data / "libraries/net/minecraftforge/forge/1.20.1-47.2.0";
  EXPECT_EQ(read_text(forge / "forge-1.20.1-47.2.0-client.jar"), kPatch);
  EXPECT_EQ(read_text(forge / "forge-1.20.1-47.2.0-extra.jar"), "extra");
  EXPECT_EQ(read_text(forge / "forge-1.20.1-47.2.0-universal.jar"), "universal classes");
  EXPECT_EQ(read_text(data / "libraries/quarn/test/helper/1.0/helper-1.0.jar"), "helper classes");
  EXPECT_TRUE(fs::exists(
      data / "libraries/net/minecraftforge/fmlcore/1.20.1-47.2.0/fmlcore-1.20.1-47.2.0.jar"));
  EXPECT_FALSE(fs::exists(data / "cache/installers/forge-47.2.0-data"));
  EXPECT_TRUE(fs::exists(data / "cache/installers/forge-1.20.1-47.2.0-installer.jar"));

  // Two client processors ran, in the game data folder; the server one didn't.
  auto runs = processor_runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_TRUE(runs[0].find("--copy") != std::string::npos) << runs[0];
  EXPECT_TRUE(runs[0].ends_with(" @ " + data.string())) << runs[0];
  EXPECT_TRUE(runs[1].find("extra") != std::string::npos) << runs[1];
  EXPECT_FALSE(fs::exists(data / "server-only"));

  mirror.reset_hits();
  last = install("forge");
  ASSERT_EQ(last["state"], "done") << last.dump();
  // The finished install is recognised without a request to the Forge Maven, and the run count
  // stays at the first install's two.
  EXPECT_FALSE(requested_under(GameMirror::kForgeMaven));
  EXPECT_EQ(processor_runs().size(), 2u);
  EXPECT_FALSE(in_order(stages(), {"Downloading Forge installer"}));
}

TEST_F(ForgeInstall, AnIncompleteInstallRunsAgainAndSkipsProcessorsWhoseFilesMatch) {
  testing::serve_installer(mirror, standard());
  add_instance("forge", "1.20.1", "forge", "47.2.0");
  ASSERT_EQ(install("forge")["state"], "done");
  const fs::path dir = data / "versions/1.20.1-forge-47.2.0";
  // Either file missing makes the install incomplete. Each round removes one of them from an
  // install that is whole again by then.
  for (const char* gone : {"1.20.1-forge-47.2.0.json", ".quarn-installed"}) {
    fs::remove(dir / gone);
    mirror.reset_hits();
    ASSERT_EQ(install("forge")["state"], "done") << gone;
    // One request for the checksum shows that the rerun went back to the installer, where a
    // finished install would have asked for nothing.
    EXPECT_EQ(mirror.hits(testing::installer_mirror_path(standard()) + ".sha1"), 1u) << gone;
    EXPECT_TRUE(fs::exists(dir / "1.20.1-forge-47.2.0.json")) << gone;
    EXPECT_EQ(read_text(dir / ".quarn-installed"), "ok") << gone;
  }
  EXPECT_EQ(processor_runs().size(), 2u);
}

TEST_F(ForgeInstall, ARepairRefetchesADamagedLoaderLibraryWithoutRunningTheInstaller) {
  testing::serve_installer(mirror, standard());
  add_instance("forge", "1.20.1", "forge", "47.2.0");
  ASSERT_EQ(install("forge")["state"], "done");
  const fs::path fml =
      data / "libraries/net/minecraftforge/fmlcore/1.20.1-47.2.0/fmlcore-1.20.1-47.2.0.jar";
  // A size check can't tell these apart, as both are 8 bytes long, so the repair has to look at
  // the content.
  write_text(fml, "fml corX");  // same size, other bytes
  mirror.reset_hits();
  ASSERT_EQ(install("forge", true)["state"], "done");
  EXPECT_EQ(read_text(fml), "fml core");
  EXPECT_FALSE(requested_under(GameMirror::kForgeMaven));
  EXPECT_EQ(processor_runs().size(), 2u);
}

TEST_F(ForgeInstall, ADamagedInstallerIsDeletedAndNamedThenFetchedAfresh) {
  FixtureInstaller f = standard();
  const std::string path = testing::installer_mirror_path(f);
  const fs::path cached = data / "cache/installers/forge-1.20.1-47.2.0-installer.jar";
  // With its checksum and without one: a fresh download that is no archive
  // says what happened, not that the connection failed.
  for (bool checksum : {true, false}) {
    SCOPED_TRACE(checksum ? "with its checksum" : "without a checksum");
    mirror.put(path, "not a zip at all");
    // The checksum is that of the bad bytes themselves, so it matches and the failure comes from
    // opening the archive.
    mirror.put(path + ".sha1", checksum ? sha1_hex("not a zip at all") : "");
    add_instance("forge", "1.20.1", "forge", "47.2.0");
    auto last = install("forge");
    ASSERT_EQ(last["state"], "failed") << last.dump();
    const std::string error = last["error"];
    // The middle of the message is the archive reader's own wording, so just the two ends are
    // compared.
    EXPECT_TRUE(error.starts_with("The Forge installer was damaged (Archive error: ")) << error;
    EXPECT_TRUE(error.ends_with("). Try again to download a fresh copy.")) << error;
    EXPECT_FALSE(fs::exists(cached));
  }

  testing::serve_installer(mirror, f);
  ASSERT_EQ(install("forge")["state"], "done");
  EXPECT_TRUE(fs::exists(cached));
}

TEST_F(ForgeInstall, NeoForgeTakesItsRecommendedVersion) {
  testing::serve_installer(mirror, standard("neoforge", "20.1.3"));
  add_instance("neo", "1.20.1", "neoforge", std::nullopt);
  auto last = install("neo");
  ASSERT_EQ(last["state"], "done") << last.dump() << last_run.err;
  EXPECT_EQ(instance("neo").loader_version, "20.1.3");
  EXPECT_EQ(instance("neo").installed_version, "neoforge-20.1.3");
  EXPECT_TRUE(
      in_order(stages(), {"Downloading NeoForge installer", "Downloading NeoForge libraries",
                          "Patching Minecraft for NeoForge"}));
  EXPECT_EQ(read_text(data / "versions/neoforge-20.1.3/.quarn-installed"), "ok");
  EXPECT_TRUE(fs::exists(data / "cache/installers/neoforge-1.20.1-20.1.3-installer.jar"));
  EXPECT_EQ(processor_runs().size(), 2u);
}

TEST_F(ForgeInstall, OldStyleExtractsTheUniversalJarAndRepointsIt) {
  FixtureInstaller f;
  f.game_version = "1.7.10";
  f.loader_version = "10.13.4.1614-1.7.10";
  const std::string coordinate = "net.minecraftforge:forge:1.7.10-10.13.4.1614-1.7.10";
  f.universal = {{coordinate, "old universal classes"}};
  f.serve_checksum = false;
  testing::serve_installer(mirror, f);
  add_instance("old", "1.7.10", "forge", "10.13.4.1614-1.7.10");
  auto last = install("old");
  ASSERT_EQ(last["state"], "done") << last.dump() << last_run.err;
  EXPECT_TRUE(in_order(stages(), {"Downloading Forge installer", "Installing Forge"}));
  EXPECT_FALSE(in_order(stages(), {"Patching Minecraft for Forge"}));
  EXPECT_EQ(read_text(data / "libraries" / testing::fixture_maven_path(coordinate)),
            "old universal classes");
  const std::string id = "1.7.10-forge-10.13.4.1614-1.7.10";
  auto doc = *json::parse_value(read_text(data / "versions" / id / (id + ".json")));
  EXPECT_EQ(doc["id"], id);
  // The entry in the version file is rewritten: `url` is dropped and the artifact path names the
  // jar just unpacked into libraries.
  const Value& lib = doc["libraries"][0];
  EXPECT_EQ(lib["name"], coordinate);
  EXPECT_FALSE(lib.contains("url"));
  EXPECT_EQ(lib["downloads"]["artifact"]["url"], "");
  EXPECT_EQ(lib["downloads"]["artifact"]["path"], testing::fixture_maven_path(coordinate));
  EXPECT_EQ(read_text(data / "versions" / id / ".quarn-installed"), "ok");
}

TEST_F(ForgeInstall, AFailedProcessorShowsItsTailAndTheRerunSkipsWhatIsDone) {
  FixtureInstaller f = standard();
  // Index 2 is the second client processor. It prints 20 lines to stdout and 5 to stderr and exits
  // with 1.
  f.processors[2].args = {
      "--log", "{ROOT}/processor-runs.log", "--out", "20", "--err", "5", "--exit", "1"};
  testing::serve_installer(mirror, f);
  add_instance("forge", "1.20.1", "forge", "47.2.0");
  auto last = install("forge");
  ASSERT_EQ(last["state"], "failed") << last.dump();
  std::string expected = "Forge installer step quarn.test.FakeProcessor failed:\n";
  // The message ends with the last twelve lines of stdout, 9 to 20, joined without a newline at
  // the end; the stderr lines are not in it.
  for (int i = 9; i <= 20; ++i) expected += fmt::format("out line {}{}", i, i < 20 ? "\n" : "");
  EXPECT_EQ(last["error"], expected);
  EXPECT_FALSE(fs::exists(data / "versions/1.20.1-forge-47.2.0/.quarn-installed"));
  EXPECT_EQ(processor_runs().size(), 2u);

  // A mended installer: the first processor's output is in place, so only
  // the second runs again.
  testing::serve_installer(mirror, standard());
  // The mended jar has to be fetched in place of the cached one, or the same step would fail
  // again.
  last = install("forge");
  ASSERT_EQ(last["state"], "done") << last.dump();
  auto runs = processor_runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_TRUE(runs[2].find("extra") != std::string::npos) << runs[2];
}

TEST_F(ForgeInstall, TwoInstallsOfOneVersionRunEachProcessorOnce) {
  testing::serve_installer(mirror, standard());
  add_instance("a", "1.20.1", "forge", "47.2.0");
  add_instance("b", "1.20.1", "forge", "47.2.0");
  // The vector is spelled out because a bare {"a", "b"} could also be read as a std::string built
  // from two pointers.
  auto last = install(std::vector<std::string>{"a", "b"});
  ASSERT_EQ(last[0]["state"], "done") << last[0].dump();
  ASSERT_EQ(last[1]["state"], "done") << last[1].dump();
  // The two tasks have to share the work: on their own they would log four runs and fetch the jar
  // twice.
  EXPECT_EQ(processor_runs().size(), 2u);
  EXPECT_EQ(mirror.hits(testing::installer_mirror_path(standard())), 1u);
}

TEST_F(ForgeInstall, CancelTakesEffectBetweenProcessors) {
  // The first processor logs its run and then goes on only once the cancel
  // is in.
  const fs::path gate = home / "cancelled";
  FixtureInstaller f = standard();
  // Goes in after `--log` and its path, so the run is logged before the wait begins. The order
  // matters, as the test uses the log to learn that the processor has started.
  f.processors[0].args.insert(f.processors[0].args.begin() + 2, {"--wait-for", gate.string()});
  testing::serve_installer(mirror, f);
  add_instance("forge", "1.20.1", "forge", "47.2.0");
  testing::InvokeSession session({"--endpoints", endpoints.string()}, env());
  auto reply = session.call(1, "install_instance_cmd", {{"id", "forge"}, {"verify", false}});
  ASSERT_TRUE(reply["ok"].get<bool>()) << session.raw();
  const Value task_id = reply["value"];
  testing::wait_until([&] { return !processor_runs().empty(); });
  ASSERT_EQ(processor_runs().size(), 1u) << session.raw();
  // The cancel must be answered before the gate opens; the other way round, the second processor
  // could start before the cancel arrived.
  ASSERT_EQ(session.call(2, "cancel_task", {{"id", task_id}})["ok"], true) << session.raw();
  write_text(gate, "");
  auto ended = session.wait_for(
      [&](const Value& l) {
        // Takes the first update of this task that is no longer running, whatever its end, so a
        // wrong ending fails at once and not after 60 s.
        return is_update(l) && l["payload"]["id"] == task_id &&
               l["payload"].value("state", "") != "running";
      },
      std::chrono::seconds(60));
  ASSERT_FALSE(ended.is_null()) << session.raw();
  EXPECT_EQ(ended["payload"]["state"], "cancelled");
  session.finish();
  EXPECT_EQ(processor_runs().size(), 1u);
  EXPECT_FALSE(fs::exists(data / "versions/1.20.1-forge-47.2.0/.quarn-installed"));
}

// Each is refused before Java starts or anything is written outside.
struct InstallRefusal {
  // Becomes part of the gtest name, so it has to be unique and made of letters and digits.
  const char* name;
  std::function<void(FixtureInstaller&)> change;
  std::string loader_version;
  std::string error;
  bool before_downloads = true;  // else only before Java starts
};

// gtest finds this by argument-dependent lookup, so it must stay in the type's namespace. It makes
// a failure show the case's name instead of raw bytes.
void PrintTo(const InstallRefusal& r, std::ostream* os) {
  *os << r.name;
}

class ForgeRefusals : public ForgeInstall, public ::testing::WithParamInterface<InstallRefusal> {};

TEST_P(ForgeRefusals, BeforeAnythingRuns) {
  const InstallRefusal& r = GetParam();
  FixtureInstaller f = standard();
  r.change(f);
  testing::serve_installer(mirror, f);
  add_instance("forge", "1.20.1", "forge", r.loader_version);
  auto last = install("forge");
  ASSERT_EQ(last["state"], "failed") << last.dump();
  EXPECT_EQ(last["error"], r.error);
  EXPECT_TRUE(processor_runs().empty());
  if (r.before_downloads) {
    EXPECT_FALSE(requested_under("/forgelibs/"));
    EXPECT_FALSE(fs::exists(data / "libraries/quarn/test/helper"));
  }
  // From data/libraries, ../../outside.jar leads to home/outside.jar. The second check covers a
  // path that climbs one level less.
  EXPECT_FALSE(fs::exists(home / "outside.jar"));
  EXPECT_FALSE(fs::exists(data / "outside.jar"));
}

// The first argument is empty, so the suite has no prefix. The last case passes before_downloads
// as false because its bad coordinate may be refused after libraries have been fetched. There the
// coordinate quarn.test:..:1.0 turns into quarn/test/../1.0/..-1.0.jar, with the artifact name as
// a folder that climbs.
INSTANTIATE_TEST_SUITE_P(
    , ForgeRefusals,
    ::testing::Values(
        InstallRefusal{"ClimbingLoaderVersion", [](FixtureInstaller&) {}, "../x",
                       "Refusing unsafe file name in game data: 1.20.1-forge-../x"},
        InstallRefusal{"ClimbingLibraryPath",
                       [](FixtureInstaller& f) {
                         f.profile_libraries.push_back(
                             {"quarn.test:outside:1.0", "jar", false, {}, "../../outside.jar"});
                       },
                       "47.2.0", "Refusing unsafe path in archive: ../../outside.jar"},
        InstallRefusal{
            "PlainHttpLibraryOffTheEndpoints",
            [](FixtureInstaller& f) {
              f.version_libraries.push_back(
                  {"quarn.test:remote:1.0", "jar", false, "http://example.invalid/r.jar", {}});
            },
            "47.2.0", "Refusing non-HTTPS download for quarn.test:remote:1.0"},
        InstallRefusal{"ClimbingProcessorCoordinate",
                       [](FixtureInstaller& f) { f.processors[0].jar = "quarn.test:..:1.0"; },
                       "47.2.0", "Refusing unsafe path in archive: quarn/test/../1.0/..-1.0.jar",
                       false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quarn
