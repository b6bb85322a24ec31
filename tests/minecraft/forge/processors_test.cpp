// The processor stage: the data map, argument resolution, which processors
// run, and whole runs of the fake processor jar with a real JVM.

#include "minecraft/forge/processors.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <thread>

#include "commands/contexts.hpp"
#include "platform/archive_files.hpp"
#include "platform/fs.hpp"
#include "state/settings_store.hpp"
#include "support/test_state.hpp"
#include "support/zip_entries.hpp"
#include "util/hash.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

// As a coordinate this leads to test/fake/1/fake-1.jar under the libraries folder, which is where
// SetUp puts the jar.
constexpr const char* kFake = "test:fake:1";

class Processors : public ::testing::Test {
 protected:
  // Declared first because the game path and the task below are initialised from it, and members
  // are built in the order of declaration.
  testing::TestApp app{false};
  fs::path game = app.dir / "game";  // not made: the stage makes it
  TaskHandle task = start_task(app.state->task_registry, "install", "Installing", std::nullopt);
  ProcessorInputs in;
  std::optional<ZipReader> installer;  // opened once, as the install opens it

  void SetUp() override {
    // This has to come before in.game_data is filled, since that path is worked out from the
    // settings.
    app.change_settings([&](Settings& s) { s.game_data_dir = game.string(); });
    in.installer = app.dir / "installer.jar";
    in.libraries = app.dir / "libraries";
    in.data_dir = app.dir / "installer-data";
    in.client_jar = game / "versions/1.20.1/1.20.1.jar";
    in.game_version = "1.20.1";
    in.game_data = game_data_dir(folders(*app.state));
    in.java = "/usr/lib/jvm/java-17-openjdk-amd64/bin/java";
    in.label = "Forge";
    // The "../client.lzma" entry really exists in the archive, so a refusal to extract it is about
    // its path and not about a missing entry.
    write_text(in.installer,
               testing::make_zip({{"data/client.lzma", "LZMA"}, {"../client.lzma", "escaped"}}));
    auto opened = open_archive(in.installer);
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test starts
    // without an open installer.
    ASSERT_TRUE(opened) << opened.error().display();
    installer.emplace(std::move(*opened));
    // Points into the fixture's own optional, so it is set after emplace and stays valid only
    // while that reader is in place.
    in.installer_archive = &*installer;
    fs::create_directories(in.libraries / "test/fake/1");
    fs::copy_file(QUARN_FAKEPROCESSOR_JAR, in.libraries / "test/fake/1/fake-1.jar");
  }

  // The fake processor with these steps; every run logs to log.txt first.
  static Processor fake(std::vector<std::string> steps,
                        std::map<std::string, std::string> outputs = {}) {
    Processor p;
    p.jar = kFake;
    // {ROOT} is replaced by the game data folder when the stage resolves the arguments, so all
    // runs add to one log there.
    p.args = {"--log", "{ROOT}/log.txt"};
    p.args.insert(p.args.end(), steps.begin(), steps.end());
    p.outputs = std::move(outputs);
    return p;
  }
  std::vector<std::string> log_lines() {
    std::vector<std::string> lines;
    // A log that does not exist reads as no lines, which lets a test show that no processor ran.
    std::string text = fs::exists(game / "log.txt") ? read_text(game / "log.txt") : "";
    for (std::size_t start = 0; start < text.size();) {
      auto end = text.find('\n', start);
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }
  // The line a run of fake(steps) logs.
  std::string log_of(const std::string& steps) {
    // The logged line is the resolved arguments, then " @ " and the working folder. The steps must
    // therefore be given as they look after replacement, with real paths and not {ROOT}.
    return fmt::format("--log {}/log.txt{}{} @ {}", game.string(), steps.empty() ? "" : " ", steps,
                       game.string());
  }
  Status run(const std::vector<Processor>& processors,
             const std::map<std::string, SidedValue>& data = {}) {
    // Every run in a test uses the same task and inputs, so a second call acts like a repeated
    // install over the files of the first.
    return run_processors(task, data, processors, in);
  }
  std::uint64_t files_done() { return task.task->files_done.load(); }
  std::uint64_t files_total() { return task.task->files_total.load(); }
};

TEST_F(Processors, LabelsAndLibraries) {
  // The match is on the exact lower-case name; "NeoForge" falls through to the Forge label.
  EXPECT_EQ(loader_label("neoforge"), "NeoForge");
  EXPECT_EQ(loader_label("NeoForge"), "Forge");
  EXPECT_EQ(loader_label("forge"), "Forge");
  // The usual place is inside the game data folder. The fixture's in.libraries lies elsewhere,
  // beside it, so processors must take the path from their inputs.
  EXPECT_EQ(libraries_dir(folders(*app.state)), game / "libraries");
}

TEST_F(Processors, DataValues) {
  struct Case {
    std::string value;
    std::string expected;  // the value, or the error's text
    bool ok = true;
  };
  const fs::path& libs = in.libraries;
  // Four forms are told apart: a value in a pair of single quotes loses them, a leading slash
  // names an installer entry to unpack, brackets hold a library coordinate, and anything else
  // stays as written, {ROOT} included. A lone quote is no pair and stays. In a coordinate the dots
  // of the group become folders, the fourth part is added to the file name, and "@zip" replaces
  // the jar extension.
  const Case cases[] = {
      {"", ""},
      {"''", ""},
      {"'", "'"},
      {"'word'", "word"},
      {"'open", "'open"},
      {"plain {ROOT}", "plain {ROOT}"},
      {"/data/client.lzma", (in.data_dir / "data/client.lzma").string()},
      {"/data/other.lzma", "The installer is missing /data/other.lzma", false},
      {"/../client.lzma", "Refusing unsafe path in archive: ../client.lzma", false},
      {"[net.minecraftforge:forge:1.20.1-47.2.0:client]",
       (libs / "net/minecraftforge/forge/1.20.1-47.2.0/forge-1.20.1-47.2.0-client.jar").string()},
      {"[de.oceanlabs.mcp:mcp_config:1.20.1@zip]",
       (libs / "de/oceanlabs/mcp/mcp_config/1.20.1/mcp_config-1.20.1.zip").string()},
      {"[a:b]", "Bad library coordinate a:b", false},
      {"[a:..:1]", "Refusing unsafe path in archive: a/../1/..-1.jar", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    auto map = build_data_map({{"X", SidedValue{c.value}}}, in);
    if (c.ok) {
      ASSERT_TRUE(map) << map.error().display();
      EXPECT_EQ(map->at("X"), c.expected);
    } else {
      ASSERT_FALSE(map);
      EXPECT_EQ(map.error().display(), c.expected);
    }
  }
  // The value is the path of an unpacked copy, so the file must be there once the map is built.
  EXPECT_EQ(read_text(in.data_dir / "data/client.lzma"), "LZMA");
  // This is where "../client.lzma" would land if joined to the data folder.
  EXPECT_FALSE(fs::exists(app.dir / "client.lzma"));
}

TEST_F(Processors, FixedNamesReplaceTheProfiles) {
  // ROOT and SIDE are set by the profile here and must lose to the stage's own values, while
  // MAPPINGS passes through. Comparing the whole map also catches any name added or dropped.
  auto map =
      build_data_map({{"ROOT", {"elsewhere"}}, {"SIDE", {"server"}}, {"MAPPINGS", {"m"}}}, in);
  ASSERT_TRUE(map) << map.error().display();
  EXPECT_EQ(*map, (DataMap{{"INSTALLER", in.installer.string()},
                           {"LIBRARY_DIR", in.libraries.string()},
                           {"MAPPINGS", "m"},
                           {"MINECRAFT_JAR", in.client_jar.string()},
                           {"MINECRAFT_VERSION", "1.20.1"},
                           {"ROOT", game.string()},
                           {"SIDE", "client"}}));
}

TEST_F(Processors, Arguments) {
  // REF holds text that looks like a reference, to show that replaced text is not searched again:
  // "{REF}" gives "{A}", not "1".
  DataMap map{{"A", "1"}, {"B", "two"}, {"REF", "{A}"}};
  const fs::path& libs = in.libraries;
  struct Case {
    std::string arg;
    std::string expected;
    bool ok = true;
  };
  // A brace without its partner is plain text, but a closed pair must name a known value, so "{}"
  // is an error. Quotes stay here, unlike in data values. An argument in brackets is taken as a
  // coordinate before any replacement, so "[{A}]" fails as a coordinate.
  const Case cases[] = {
      {"{A}{B}", "1two"},
      {"--x={A}/{B}.txt", "--x=1/two.txt"},
      {"{REF}", "{A}"},
      {"'{A}'", "'1'"},
      {"{A", "{A"},
      {"x{A}y{B", "x1y{B"},
      {"}{A}", "}1"},
      {"{}", "Installer references unknown value {}", false},
      {"{A}{C}", "Installer references unknown value {C}", false},
      {"[a.b:c:1]", (libs / "a/b/c/1/c-1.jar").string()},
      {"[a.b:c:1:natives@zip]", (libs / "a/b/c/1/c-1-natives.zip").string()},
      {"[a.b:c]", "Bad library coordinate a.b:c", false},
      {"[a:..:1]", "Refusing unsafe path in archive: a/../1/..-1.jar", false},
      {"[{A}]", "Bad library coordinate {A}", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    auto r = resolve_processor_arg(c.arg, map, libs);
    if (c.ok) {
      ASSERT_TRUE(r) << r.error().display();
      EXPECT_EQ(*r, c.expected);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().display(), c.expected);
    }
  }
  // Both {C} and {D} are unknown; the error names the first in argument order.
  auto all = resolve_processor_args({"{A}", "{B}", "{C}", "{D}"}, map, libs);
  ASSERT_FALSE(all);
  EXPECT_EQ(all.error().display(), "Installer references unknown value {C}");
  EXPECT_EQ(*resolve_processor_args({"{B}", "{A}"}, map, libs),
            (std::vector<std::string>{"two", "1"}));
}

TEST_F(Processors, ClientSelection) {
  using Sides = std::optional<std::vector<std::string>>;
  std::vector<Processor> all;
  // The empty vector is spelled out to tell a list that names no side from no list at all. Without
  // a list a processor runs on the client; with an empty one it does not. "Client" fails because
  // case counts.
  for (Sides s : {Sides{}, Sides{{"server"}}, Sides{{"client"}}, Sides{std::vector<std::string>{}},
                  Sides{{"server", "client"}}, Sides{{"Client"}}}) {
    Processor p;
    p.jar = fmt::format("p:{}:1", all.size());
    p.sides = s;
    all.push_back(p);
  }
  std::vector<std::string> jars;
  for (const Processor* p : client_processors(all)) jars.push_back(p->jar);
  EXPECT_EQ(jars, (std::vector<std::string>{"p:0:1", "p:2:1", "p:4:1"}));
}

TEST_F(Processors, RunsChecksAndSkipsOnTheNextInstall) {
  std::string hello = sha1_hex("hello");
  // The expected hash is in single quotes, and they are stripped before comparing. The second
  // processor declares no outputs, so there is nothing to prove it done and it runs each time.
  std::vector<Processor> ps{
      fake({"--write", "{ROOT}/out/a.txt", "hello"}, {{"{ROOT}/out/a.txt", "'" + hello + "'"}}),
      fake({})};
  ASSERT_TRUE(run(ps));
  EXPECT_EQ(task.task->stage.copy(), "Patching Minecraft for Forge");
  EXPECT_TRUE(task.task->determinate.load());
  EXPECT_EQ(files_total(), 2u);
  EXPECT_EQ(files_done(), 2u);
  std::string first = log_of(fmt::format("--write {}/out/a.txt hello", game.string()));
  // The working folder is the game data folder, made for the run.
  EXPECT_EQ(log_lines(), (std::vector<std::string>{first, log_of("")}));

  // Done already: only the processor without outputs runs again.
  ASSERT_TRUE(run(ps));
  // A skipped processor counts as done, and the count starts afresh with each run: it is 2 again,
  // not 4. The log grows from 2 lines to 3, from the processor without outputs.
  EXPECT_EQ(files_done(), 2u);
  EXPECT_EQ(log_lines().size(), 3u);
  EXPECT_EQ(log_lines()[0], first);
}

TEST_F(Processors, MatchingOutputsSkipEvenWithoutAJar) {
  write_text(game / "patched.jar", "patched");
  std::string upper = sha1_hex("patched");
  // The hash is made upper case to show that the comparison ignores case. The cast matters because
  // toupper is undefined for negative char values.
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  Processor p = fake({}, {{"{ROOT}/patched.jar", upper}});
  // No such jar is in the libraries folder, so success means that the outputs were compared before
  // the jar was looked for.
  p.jar = "missing:processor:1";
  ASSERT_TRUE(run({p}));
  EXPECT_EQ(files_done(), 1u);
  // With the file changed the jar is needed again.
  write_text(game / "patched.jar", "other");
  auto again = run({p});
  ASSERT_FALSE(again);
  EXPECT_TRUE(again.error().is(ErrorKind::Io)) << again.error().display();
}

TEST_F(Processors, FailedStepShowsItsTailAndEndsTheStage) {
  auto r = run({fake({"--out", "20", "--err", "5", "--exit", "1"}), fake({})});
  ASSERT_FALSE(r);
  std::string tail;
  for (int i = 9; i <= 20; ++i) tail += fmt::format("\nout line {}", i);
  EXPECT_EQ(r.error().display(), "Forge installer step quarn.test.FakeProcessor failed:" + tail);
  // One line in the log means that the second processor was never started. The failed one is not
  // counted as done either.
  EXPECT_EQ(log_lines().size(), 1u);
  EXPECT_EQ(files_done(), 0u);
}

TEST_F(Processors, SuccessWithAWrongFileFails) {
  in.label = "NeoForge";
  std::string path = (game / "out.bin").string();
  // The process exits normally but writes other content, so the outputs must be checked after the
  // run as well as before it. The key is a full path here, which passes through unchanged.
  auto wrong = run({fake({"--write", "{ROOT}/out.bin", "other"}, {{path, sha1_hex("expected")}})});
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().display(), "NeoForge installer produced an unexpected file: " + path);
  // An output that was never written gives the same error as one with the wrong content.
  auto missing = run({fake({}, {{path + ".none", sha1_hex("expected")}})});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(),
            "NeoForge installer produced an unexpected file: " + path + ".none");
  EXPECT_EQ(files_done(), 0u);
}

TEST_F(Processors, CancelWaitsForTheRunningOne) {
  // The first processor goes on only once the cancel is in.
  const fs::path gate = app.dir / "cancelled";
  // The log file shows that the first processor is running. If it never appears, the jthread's
  // destructor asks for a stop and joins, so the loop cannot hold up the test for good.
  std::jthread canceller([&](std::stop_token stop) {
    while (!stop.stop_requested() && !fs::exists(game / "log.txt"))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The flag must be set before the gate file is written. The other way round, the first
    // processor could finish and the second could start before the cancel was seen.
    task.task->cancelled.store(true);
    write_text(gate, "");
  });
  auto r =
      run({fake({"--wait-for", gate.string(), "--write", "{ROOT}/first.txt", "done"}), fake({})});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is_cancelled());
  // The running processor was left to finish its work and was counted; the cancel took effect
  // before the next one began.
  EXPECT_EQ(read_text(game / "first.txt"), "done");
  EXPECT_EQ(log_lines().size(), 1u);
  EXPECT_EQ(files_done(), 1u);
}

TEST_F(Processors, OtherSidesAreNotCounted) {
  Processor server = fake({"--write", "{ROOT}/server", "x"});
  server.sides = std::vector<std::string>{"server"};
  Processor none = fake({"--write", "{ROOT}/none", "x"});
  none.sides = std::vector<std::string>{};
  Processor both = fake({"--write", "{ROOT}/both", "x"});
  both.sides = std::vector<std::string>{"client", "server"};
  // Only the processor that lists the client is in the total, so progress can reach its end: 1 of
  // 1, not 1 of 3.
  ASSERT_TRUE(run({server, none, both}));
  EXPECT_EQ(files_total(), 1u);
  EXPECT_EQ(files_done(), 1u);
  EXPECT_TRUE(fs::exists(game / "both"));
  EXPECT_FALSE(fs::exists(game / "server"));
  EXPECT_FALSE(fs::exists(game / "none"));
}

TEST_F(Processors, DataValuesReachTheArguments) {
  // Follows values through both steps, the data map and then the references. BINPATCH becomes the
  // path of the unpacked entry, OUT the library path test/out/1/out-1.txt, and the hash loses its
  // quotes in the map and is then used as an expected output.
  Processor p =
      fake({"--copy", "{BINPATCH}", "{ROOT}/copied", "--write", "{OUT}", "{MINECRAFT_VERSION}"},
           {{"{ROOT}/copied", "{BINPATCH_SHA}"}});
  ASSERT_TRUE(run({p}, {{"BINPATCH", {"/data/client.lzma"}},
                        {"BINPATCH_SHA", {"'" + sha1_hex("LZMA") + "'"}},
                        {"OUT", {"[test:out:1@txt]"}}}));
  EXPECT_EQ(read_text(game / "copied"), "LZMA");
  EXPECT_EQ(read_text(in.libraries / "test/out/1/out-1.txt"), "1.20.1");
}

// The jar's manifest names the main class; the fake's classes come from the
// classpath here.
TEST_F(Processors, MainClassFromTheManifest) {
  struct Case {
    std::string manifest;  // none: no manifest entry
    std::string error;     // empty: runs
  };
  fs::path jar = in.libraries / "test/manifest/1/manifest-1.jar";
  // Spaces around the value and the carriage return are trimmed, and a last line without a newline
  // still counts. The header name must match in case and start the line, so neither "main-class"
  // nor an indented "X-Main-Class" will do.
  const Case cases[] = {
      {"Manifest-Version: 1.0\r\nMain-Class:   quarn.test.FakeProcessor  \r\n", ""},
      {"Main-Class: quarn.test.FakeProcessor", ""},
      {"", jar.string() + " has no manifest"},
      {"Manifest-Version: 1.0\nmain-class: quarn.test.FakeProcessor\n",
       jar.string() + " has no Main-Class"},
      {"Manifest-Version: 1.0\n X-Main-Class: quarn.test.FakeProcessor\n",
       jar.string() + " has no Main-Class"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.manifest);
    // The extra entry keeps the archive from being empty in the case without a manifest.
    std::vector<std::pair<std::string, std::string>> entries{{"readme.txt", "x"}};
    if (!c.manifest.empty()) entries.emplace_back("META-INF/MANIFEST.MF", c.manifest);
    write_text(jar, testing::make_zip(entries));
    Processor p = fake({});
    p.jar = "test:manifest:1";
    // The manifest jar holds no classes, so a run that succeeds also proves that the class path
    // reaches Java.
    p.classpath = {kFake};
    // The log would otherwise carry over from the case before and spoil the count of one line.
    fs::remove(game / "log.txt");
    auto r = run({p});
    if (c.error.empty()) {
      ASSERT_TRUE(r) << r.error().display();
      EXPECT_EQ(log_lines().size(), 1u);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().display(), c.error);
    }
  }
}

// Nothing outside the libraries folder is ever run, and bad references stop
// the stage before Java starts.
TEST_F(Processors, RefusedBeforeJavaStarts) {
  // Where "test:..:.." would lead from the libraries folder.
  fs::copy_file(QUARN_FAKEPROCESSOR_JAR, app.dir / "..-...jar");
  struct Case {
    std::function<void(Processor&)> change;
    std::string error;
  };
  const Case cases[] = {
      {[](Processor& p) { p.jar = "test:..:.."; },
       "Refusing unsafe path in archive: test/../../..-...jar"},
      {[](Processor& p) { p.jar = "test:fake"; }, "Bad library coordinate test:fake"},
      {[](Processor& p) {
         // The processor's own jar is good here, so that the refusal comes from the class path
         // entry.
         p.jar = "test:manifest:1";
         p.classpath = {"test:..:.."};
       },
       "Refusing unsafe path in archive: test/../../..-...jar"},
      {[](Processor& p) { p.args.push_back("{NOPE}"); },
       "Installer references unknown value {NOPE}"},
      {[](Processor& p) {
         // The unknown name is in the expected hash, not in the file path. It has to be resolved
         // before the run, not when the result is checked.
         p.outputs = {{"{ROOT}/x", "{NOPE}"}};
       },
       "Installer references unknown value {NOPE}"},
  };
  // A valid manifest lets the class path case get past reading the main class.
  write_text(
      in.libraries / "test/manifest/1/manifest-1.jar",
      testing::make_zip({{"META-INF/MANIFEST.MF", "Main-Class: quarn.test.FakeProcessor\n"}}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    Processor p = fake({});
    c.change(p);
    auto r = run({p});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), c.error);
  }
  // The fake logs before it does anything else, so an empty log after all the cases shows that not
  // one of them got as far as running it.
  EXPECT_TRUE(log_lines().empty());
}

}  // namespace
}  // namespace quarn
