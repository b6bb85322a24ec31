/*
 * Checks that ensure_java_runtime installs, updates and reuses a Java runtime, with a local mirror
 * in place of the download servers. The mirror serves an index that leads to a manifest, which in
 * turn lists files with their hashes, sizes and addresses. A finished install carries a marker
 * holding the version name, and later calls compare it with the index. Tests call publish to
 * change what the index offers, then count requests to see how much work was done.
 */
#include "java/managed_runtime.hpp"

#include <gtest/gtest.h>

#include "commands/contexts.hpp"
#include "net/http_client.hpp"
#include "support/game_mirror.hpp"
#include "support/test_state.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::GameMirror;
using testing::read_text;

class ManagedRuntime : public ::testing::Test {
 protected:
  GameMirror mirror;
  testing::TestApp app;
  TaskHandle task;
  // Declared after app because its initial value reads app.state, and members are initialised in
  // the order of their declaration.
  fs::path dir = app.state->data_dir / "runtimes/java-runtime-gamma";

  void SetUp() override {
    HttpConfig fast;
    // Retries wait about a millisecond, so that tests with failing requests stay quick.
    fast.get_retry_step = std::chrono::milliseconds(1);
    fast.download_retry_base = std::chrono::milliseconds(1);
    app.state->client = *HttpClient::create(fast);
    // The endpoints must point at the mirror before the first ensure, or requests would leave the
    // machine.
    mirror.point(app.state->endpoints);
    task = start_task(app.state->task_registry, "java", "Java 17", {});
  }
  Result<fs::path> ensure(std::string_view component = "java-runtime-gamma",
                          std::uint32_t major = 17) {
    return ensure_java_runtime(core(*app.state), task, component, major);
  }
  std::string stage() { return task.task->stage.copy(); }
  // The index now publishes `name` with a manifest of the given files.
  void publish(const std::string& name, json::Value files) {
    // The same string is served and hashed, so the manifest matches the hash in the index entry.
    // Each call replaces both the earlier manifest and the whole index, leaving a single component
    // on offer.
    std::string text = json::Value{{"files", files}}.dump();
    mirror.put("/v1/packages/runtime/m2.json", text);
    json::Value entry = {
        {{"manifest",
          {{"sha1", sha1_of(text)}, {"url", mirror.base() + "/v1/packages/runtime/m2.json"}}},
         {"version", {{"name", name}}}}};
    mirror.put(GameMirror::kRuntimeIndex,
               json::Value{{"linux", {{"java-runtime-gamma", entry}}}}.dump());
  }
  // Besides returning the manifest entry, this puts the content on the mirror, so an entry built
  // here can be downloaded at once. Its own path prefix keeps these hits apart from those of the
  // mirror's first runtime.
  json::Value file(const std::string& path, const std::string& content, bool exe = false) {
    mirror.put("/runtime2/" + path, content);
    return {{"type", "file"},
            {"executable", exe},
            {"downloads",
             {{"raw",
               {{"sha1", sha1_of(content)},
                {"size", content.size()},
                {"url", mirror.base() + "/runtime2/" + path}}}}}};
  }
  // Only declared here: the body follows further down, once util/hash.hpp is included.
  static std::string sha1_of(const std::string& s);
};

}  // namespace
}  // namespace quarn

#include "util/hash.hpp"

namespace quarn {
namespace {

std::string ManagedRuntime::sha1_of(const std::string& s) {
  return sha1_hex(s);
}

TEST_F(ManagedRuntime, InstallsThenServesTheCurrentOneWithoutWork) {
  auto exe = ensure();
  ASSERT_TRUE(exe) << exe.error().display();
  EXPECT_EQ(*exe, dir / "bin/java");
  EXPECT_EQ(read_text(dir / ".quarn-complete"), GameMirror::kRuntimeName);
  EXPECT_EQ(stage(), "Downloading Java 17 runtime");

  // A stage set by hand shows whether the second call touches the task. It must leave the text
  // alone and ask for the index only, with neither manifest nor files.
  set_task_stage(task, "Other", false);
  mirror.reset_hits();
  ASSERT_TRUE(ensure());
  EXPECT_EQ(stage(), "Other");
  EXPECT_EQ(mirror.requested(), std::vector<std::string>{GameMirror::kRuntimeIndex});
}

TEST_F(ManagedRuntime, UpdatesBesideTheOldOneAndSwaps) {
  ASSERT_TRUE(ensure());
  // The new version repeats the script that is already installed and brings its own release file.
  // The update starts from a copy of the old folder, so bin/java needs no download, and files the
  // new manifest does not mention survive.
  publish("17.0.9", {{"bin/java", file("bin/java", mirror.java_script(), true)},
                     {"release", file("release", "JAVA_VERSION=\"17.0.9\"\n")}});
  mirror.reset_hits();
  auto exe = ensure();
  ASSERT_TRUE(exe) << exe.error().display();
  EXPECT_EQ(read_text(dir / ".quarn-complete"), "17.0.9");
  EXPECT_EQ(read_text(dir / "release"), "JAVA_VERSION=\"17.0.9\"\n");
  EXPECT_TRUE(fs::exists(dir / "lib/libjli.so"));  // kept from the seeding copy
  EXPECT_FALSE(fs::exists(dir.string() + ".next"));
  EXPECT_FALSE(fs::exists(dir.string() + ".old"));
  EXPECT_EQ(mirror.hits("/runtime2/bin/java"), 0u);  // same size: kept
}

TEST_F(ManagedRuntime, RefusesUnsafeNamesAndJavasThatDoNotStart) {
  // The component name becomes a folder name, so one that is empty, holds a separator or colon, or
  // points at a parent is refused before any request is sent or folder made.
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "c:"}) {
    auto r = ensure(bad);
    ASSERT_FALSE(r) << bad;
  }
  EXPECT_EQ(mirror.total_hits(), 0u);
  EXPECT_FALSE(fs::exists(app.state->data_dir / "runtimes"));

  // The hashes are right here, so the refusal comes from the path alone, which would climb out of
  // the runtime's folder.
  publish("1", {{"../x", file("x", "x")}});
  EXPECT_EQ(ensure().error().display(), "Refusing unsafe path in archive: ../x");
  // This file downloads correctly but exits with 1 when started. The marker must stay absent,
  // since a marker beside an executable is enough for a later offline call to accept the runtime.
  publish("2", {{"bin/java", file("bin/java", "#!/bin/sh\nexit 1\n", true)}});
  auto broken = ensure();
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.error().display().find("doesn't start"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / ".quarn-complete"));
}

TEST_F(ManagedRuntime, OfflineAndMissingRuntimes) {
  ASSERT_TRUE(ensure());
  mirror.set_offline(true);
  // Without the cached index nothing can name the current version, so the installed copy has to
  // speak for itself. Once its marker is gone too, the same call fails although bin/java is still
  // there.
  std::filesystem::remove(app.state->data_dir / "cache/java-runtimes.json");
  EXPECT_TRUE(ensure());  // marker and executable are enough
  std::filesystem::remove(dir / ".quarn-complete");
  EXPECT_FALSE(ensure());

  mirror.set_offline(false);
  auto missing = ensure("java-runtime-delta", 21);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(),
            "Mojang doesn't provide Java 21 for this platform. Install Java 21 and select it in "
            "the instance's Java settings.");
  // For a component the index lacks, an installed system Java of the wanted major version is used
  // instead. That depends on the machine, hence the condition.
  if (fs::exists("/usr/lib/jvm/java-17-openjdk-amd64/bin/java")) {
    auto found = ensure("java-runtime-delta", 17);
    ASSERT_TRUE(found);
    EXPECT_NE(found->string().find("/usr/lib/jvm/"), std::string::npos);
  }
}

TEST_F(ManagedRuntime, CommandReportsThroughItsTask) {
  auto reply = app.invoke("install_java_runtime", {{"component", "jre-legacy"}, {"major", 8}});
  ASSERT_TRUE(reply.ok) << reply.json;
  EXPECT_EQ(reply.json,
            "\"" + (app.state->data_dir / "runtimes/jre-legacy/bin/java").string() + "\"");
  bool seen = false;
  // The registry also holds the Java 17 task begun in SetUp, so the command's own task is picked
  // out by its title.
  for (const auto& t : app.state->task_registry.all())
    if (t->kind == "java" && t->title == "Java 8") {
      EXPECT_EQ(t->outcome.copy().state, "done");
      seen = true;
    }
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace quarn
