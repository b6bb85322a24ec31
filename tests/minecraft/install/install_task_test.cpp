// Installs in-process: cancelling mid-download and resuming, and the
// instance edits made while an install runs.

#include <gtest/gtest.h>

#include "commands/contexts.hpp"
#include "instances/store.hpp"
#include "minecraft/install/install.hpp"
#include "net/http_client.hpp"
#include "support/game_mirror.hpp"
#include "support/test_state.hpp"
#include "support/wait_until.hpp"

namespace quarn {
namespace {

using testing::GameMirror;

// Drives the install inside the test process, which lets a test act while the work is under way.
// The saved instance `inst` is the shared starting point: tests go through the command and follow
// its task, or call `install_version` directly with a copy of the record.
class InstallTask : public ::testing::Test {
 protected:
  GameMirror mirror;
  testing::TestApp app;

  void SetUp() override {
    // Cuts the pauses between retries to a millisecond so that failed requests don't slow the
    // tests.
    HttpConfig fast;
    fast.get_retry_step = std::chrono::milliseconds(1);
    fast.download_retry_base = std::chrono::milliseconds(1);
    app.state->client = *HttpClient::create(fast);
    // Has to happen before an install starts, or its requests would go to the real services.
    mirror.point(app.state->endpoints);
    Instance i = instance_default();
    i.id = "inst";
    i.name = "Inst";
    i.game_version = "1.20.1";
    i.java_path = "/bin/sh";
    ASSERT_TRUE(save_instance(folders(*app.state), i));
  }

  std::shared_ptr<Task> task_of(const std::string& id) { return app.state->task_registry.find(id); }
  std::string state_of(const std::shared_ptr<Task>& t) { return t->outcome.copy().state; }
  // A timeout isn't reported here: the state is then still "running", and the caller's comparison
  // fails on it.
  std::string wait_end(const std::shared_ptr<Task>& t) {
    testing::wait_until([&] { return state_of(t) != "running"; });
    return state_of(t);
  }
  std::shared_ptr<Task> start(bool verify) {
    json::Value id = app.ok("install_instance_cmd", {{"id", "inst"}, {"verify", verify}});
    return task_of(id.is_string() ? id.get<std::string>() : "");
  }
};

TEST_F(InstallTask, CancelledWhileDownloadingThenResumed) {
  // The asset objects are held until the cancel has landed.
  mirror.set_delay("/assets/", 3'600'000);
  auto t = start(false);
  // Waits for an asset request to reach the mirror. Cancelling earlier could hit a previous stage,
  // and the stage check below would depend on timing.
  ASSERT_TRUE(testing::wait_until([&] {
    for (const auto& path : mirror.requested())
      if (path.starts_with("/assets/")) return true;
    return false;
  }));
  EXPECT_EQ(t->stage.copy(), "Downloading game files");
  ASSERT_TRUE(app.invoke("cancel_task", {{"id", t->id}}).ok);
  EXPECT_EQ(wait_end(t), "cancelled");
  // The version is recorded once an install has succeeded, so a cancelled one leaves it unset.
  EXPECT_FALSE(load_instance(folders(*app.state), "inst")->installed_version);

  // Lift the delay first, or the resumed install would hang on the same objects.
  mirror.set_delay("/assets/", 0);
  auto again = start(false);
  EXPECT_EQ(wait_end(again), "done");
  EXPECT_EQ(load_instance(folders(*app.state), "inst")->installed_version, "1.20.1");
}

TEST_F(InstallTask, KeepsEditsMadeWhileItRan) {
  // `copy` is deliberately stale: it is taken before the rename is saved, then handed to the
  // install. Writing it back whole would restore the old name, so the install may change just its
  // own fields in the stored record.
  auto copy = *load_instance(folders(*app.state), "inst");
  auto edited = copy;
  edited.name = "Renamed meanwhile";
  ASSERT_TRUE(save_instance(folders(*app.state), edited));
  auto handle = start_task(app.state->task_registry, "install", "x", {});
  auto installed = install_version(installer(*app.state), copy, handle, false);
  ASSERT_TRUE(installed) << installed.error().display();
  auto now = *load_instance(folders(*app.state), "inst");
  EXPECT_EQ(now.name, "Renamed meanwhile");
  EXPECT_EQ(now.installed_version, "1.20.1");
  EXPECT_EQ(installed->client_jar, app.state->data_dir / "versions/1.20.1/1.20.1.jar");
  EXPECT_EQ(installed->natives_dir, app.state->data_dir / "versions/1.20.1/natives");
  EXPECT_FALSE(installed->assets_dir);
  EXPECT_EQ(installed->java, "/bin/sh");
}

TEST_F(InstallTask, RefusesNamesThatLeaveTheGameFolder) {
  auto copy = *load_instance(folders(*app.state), "inst");
  auto handle = start_task(app.state->task_registry, "install", "x", {});
  // The game version becomes a folder and file name under `versions`, so it must not contain path
  // steps.
  copy.game_version = "../../etc";
  EXPECT_FALSE(install_version(installer(*app.state), copy, handle, false));
  copy.game_version = "1.20.1";
  copy.loader = "fabric";
  // The loader version is checked as part of the profile id built from it, which is why the
  // message shows the whole id.
  copy.loader_version = "../x";
  auto r = install_version(installer(*app.state), copy, handle, false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(),
            "Refusing unsafe file name in game data: fabric-loader-../x-1.20.1");
  copy.loader = "rift";
  EXPECT_EQ(install_version(installer(*app.state), copy, handle, false).error().display(),
            "Unsupported loader rift");
  // The loader is still "rift" here, yet the Java error is the one returned: the Java path is
  // checked before the loader.
  copy.java_path = "/nowhere/java";
  EXPECT_EQ(install_version(installer(*app.state), copy, handle, false).error().display(),
            "The Java path set for this instance no longer exists: /nowhere/java. Pick another in "
            "the instance's Java settings, or switch back to Automatic.");
}

}  // namespace
}  // namespace quarn
