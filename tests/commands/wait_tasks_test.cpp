// Every command that starts a task has it counted before it replies: a
// runner given the command and --wait-tasks, its input closed right after
// it, waits for the task, writes its last event, and what the task makes is
// there by then.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "instances/record.hpp"
#include "support/case_name.hpp"
#include "support/game_mirror.hpp"
#include "support/invoke_runner.hpp"
#include "support/modrinth_service.hpp"
#include "support/mrpack_fixture.hpp"
#include "support/temp_dir.hpp"
#include "util/hash.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::write_text;

// Row's functions take the fixture by reference while the fixture's base class names Row, so one
// of the two has to be declared ahead.
struct WaitTasks;

// One command under test. The test calls arrange before the runner starts and made after it has
// ended, both with the same fixture, so ids and paths agree. Rows live as long as the program, so
// they hold no state of a single test and take everything from the fixture they are given.
struct Row {
  const char* name;
  // Puts what the command needs in place and gives the command's name and
  // arguments.
  std::function<std::pair<std::string, Value>(WaitTasks&)> arrange;
  // What the task has made once it is done, from the command's reply.
  std::function<fs::path(WaitTasks&, const Value& reply)> made;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Row's namespace.
// Without it a failing case would be shown as the raw bytes of the Row.
void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}

// GoogleTest builds a new fixture for each row, so no case sees another's servers, folders or
// instances.
struct WaitTasks : ::testing::TestWithParam<Row> {
  testing::GameMirror mirror;
  testing::ModrinthService modrinth;
  testing::TempDir home;
  // Built from home, so it must stay declared after it: members are initialised in the order of
  // their declaration. The runner gets home as XDG_DATA_HOME and keeps its data in this folder.
  fs::path data = home / "app.quarn.launcher";

  // Writes the instance straight to disk, with no app running, so it has to be called before the
  // runner starts. Fields not set here keep the values of instance_default. The options.txt is
  // there for the copy and the export to carry over.
  void add_instance(const std::string& id, const std::string& loader = "vanilla",
                    std::optional<std::string> loader_version = {}) {
    Instance i = instance_default();
    i.id = id;
    i.name = "Test " + id;
    i.game_version = testing::kPackGameVersion;
    i.loader = loader;
    i.loader_version = std::move(loader_version);
    write_text(game_dir(id) / "options.txt", "lang:en_us\n");
    write_text(data / "instances" / id / "instance.json", instance_file_text(i));
  }
  fs::path game_dir(const std::string& id) const { return data / "instances" / id / "minecraft"; }

  // A pack of one mod, served from the loopback Modrinth's file host.
  testing::MrpackBuilder pack(const std::string& name) {
    // One string serves as the download and as the content the pack describes, so the two can't
    // drift apart.
    const std::string jar = "the pack's one mod";
    testing::MrpackBuilder built(name);
    // The pack can only name a URL that exists already: serve_file puts the jar on the host and
    // its result goes into the pack's file record.
    built.file(
        testing::mrpack_file("mods/one.jar", jar, modrinth.serve_file("/data/pack/one.jar", jar)));
    return built;
  }
};

// The lambdas in kRows declare no return type, and none can be deduced from a bare braced list.
// This call gives them the pair.
std::pair<std::string, Value> command(std::string name, Value args) {
  return {std::move(name), std::move(args)};
}

// For commands whose reply is the path itself. A reply of another type makes get throw, which
// fails the case.
fs::path reply_path(WaitTasks&, const Value& reply) {
  return reply.get<std::string>();
}

// For commands that make a new instance. The folder is read from the reply because the test
// doesn't choose the new instance's id.
fs::path game_file(WaitTasks&, const Value& view, const std::string& rel) {
  return fs::path(view["resolvedGameDir"].get<std::string>()) / rel;
}

// Both lambdas capture by copy because they run long after this call has returned. The path in
// made is relative to the data folder, as in "versions/x/x.jar".
Row install_row(const char* name, std::string loader, std::optional<std::string> version,
                std::string made) {
  return {name,
          [=](WaitTasks& f) {
            f.add_instance("inst", loader, version);
            return command("install_instance_cmd", {{"id", "inst"}, {"verify", false}});
          },
          [=](WaitTasks& f, const Value&) { return f.data / made; }};
}

const Row kRows[] = {
    {"a plan",
     [](WaitTasks& f) {
       f.add_instance("inst");
       // URL, sha1 and size all come from these 15 bytes, so the download agrees with its plan.
       const std::string bytes = "a resource pack";
       const Value file = {{"projectId", "p"},
                           {"versionId", "v"},
                           {"title", "Soft"},
                           {"versionNumber", "1"},
                           {"fileName", "soft.zip"},
                           {"url", f.modrinth.serve_file("/data/p/versions/v/soft.zip", bytes)},
                           {"sha1", sha1_hex(bytes)},
                           {"size", bytes.size()},
                           {"projectType", "resourcepack"},
                           {"reason", "requested"}};
       // The empty lists are written as Value::array() because an empty pair of braces would not
       // make a JSON array.
       return command("apply_plan", {{"plan",
                                      {{"instanceId", "inst"},
                                       {"files", {file}},
                                       {"warnings", Value::array()},
                                       {"conflicts", Value::array()},
                                       {"skipped", Value::array()}}}});
     },
     [](WaitTasks& f, const Value&) { return f.game_dir("inst") / "resourcepacks/soft.zip"; }},
    install_row("a game version", "vanilla", std::nullopt,
                std::string("versions/") + testing::kPackGameVersion + "/" +
                    testing::kPackGameVersion + ".jar"),
    install_row("a loader", "fabric", testing::kPackFabricLoader,
                "versions/fabric-loader-0.14.22-1.20.1/fabric-loader-0.14.22-1.20.1.json"),
    {"a Java runtime",
     [](WaitTasks&) {
       return command("install_java_runtime", {{"component", "jre-legacy"}, {"major", 8}});
     },
     reply_path},
    {"a modpack file",
     [](WaitTasks& f) {
       // The pack lies in home, outside the data folder, and pack() has put its jar on the file
       // host by then.
       const fs::path file = f.pack("Packed").write(f.home / "Packed.mrpack");
       return command("import_modpack_file", {{"path", file.string()}});
     },
     [](WaitTasks& f, const Value& view) { return game_file(f, view, "mods/one.jar"); }},
    {"a Modrinth modpack",
     [](WaitTasks& f) {
       f.modrinth.add_project("cool", "Cool Pack", "modpack");
       // Here the pack exists only on the Modrinth service, so the runner has to fetch the pack
       // first and then the jar it names.
       f.modrinth.add_version("cool", "v1", "cool-1.0.mrpack", f.pack("Cool Pack").bytes(),
                              {{"version_type", "release"}});
       return command("install_modpack", {{"projectId", "cool"}, {"title", "Cool Pack"}});
     },
     [](WaitTasks& f, const Value& view) { return game_file(f, view, "mods/one.jar"); }},
    {"an import from another launcher",
     [](WaitTasks& f) {
       const fs::path source = f.home / "other" / "instances" / "Brought";
       // The least of a foreign instance folder: a name, a component list giving the game version,
       // and one mod whose arrival can be checked.
       write_text(source / "instance.cfg", "name=Brought\nInstanceType=OneSix\n");
       write_text(source / "mmc-pack.json",
                  R"({"components":[{"uid":"net.minecraft","version":"1.20.1"}]})");
       write_text(source / ".minecraft" / "mods" / "brought.jar", "a mod");
       return command("import_external_instance", {{"path", source.string()}});
     },
     [](WaitTasks& f, const Value& view) { return game_file(f, view, "mods/brought.jar"); }},
    {"a backup",
     [](WaitTasks& f) {
       f.add_instance("inst");
       return command("backup_instance", {{"id", "inst"}});
     },
     reply_path},
    {"a copy",
     [](WaitTasks& f) {
       f.add_instance("inst");
       // The reply describes the copy, so options.txt is looked for there and not in the original,
       // where it exists from the start.
       return command("duplicate_instance", {{"id", "inst"}, {"name", "Copied"}});
     },
     [](WaitTasks& f, const Value& view) { return game_file(f, view, "options.txt"); }},
    {"an export",
     [](WaitTasks& f) {
       f.add_instance("inst");
       return command("export_modpack", {{"id", "inst"},
                                         {"options",
                                          {{"name", "Out"},
                                           {"version", "1"},
                                           {"summary", nullptr},
                                           {"include", {"options.txt"}},
                                           {"outPath", (f.home / "out.mrpack").string()}}}});
     },
     reply_path},
};

TEST_P(WaitTasks, TheRunnerSeesTheTaskThroughToItsEnd) {
  const Row& row = GetParam();
  // Comes before the run because it fills the servers and the data folder the runner is going to
  // read.
  const auto [cmd, args] = row.arrange(*this);
  write_text(home / "endpoints.json", testing::pack_endpoints_json(mirror, modrinth));
  // The request is one line of JSON ended by a newline, and its id 1 is what run.reply(1) looks up
  // below.
  const testing::InvokeRun run =
      testing::run_invoke(Value{{"id", 1}, {"cmd", cmd}, {"args", args}}.dump() + "\n",
                          {"--endpoints", (home / "endpoints.json").string(), "--wait-tasks"},
                          {"XDG_DATA_HOME=" + home.path().string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const Value reply = run.reply(1);
  ASSERT_EQ(reply["ok"], true) << run.raw;

  std::map<std::string, Value> last;  // each task's last update, by id
  // Updates are visited in the order they were sent, so each overwrites the one before: running,
  // running, done leaves done.
  for (const Value& update : run.events("task://update")) last[update["id"]] = update;
  // With no updates at all the loop below would check nothing and pass.
  ASSERT_FALSE(last.empty()) << run.raw;
  for (const auto& [id, update] : last) EXPECT_EQ(update["state"], "done") << run.raw;
  // Checked after the runner has exited, so a file can't turn up late from a task still at work.
  EXPECT_TRUE(fs::exists(row.made(*this, reply["value"]))) << run.raw;
}

// Test names may hold only letters, digits and underscores, so the row names with their spaces go
// through case_name.
INSTANTIATE_TEST_SUITE_P(Commands, WaitTasks, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return testing::case_name(info.param.name); });

}  // namespace
}  // namespace quarn
