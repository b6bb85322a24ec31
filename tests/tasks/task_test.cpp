#include "tasks/task.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "shell/headless_shell.hpp"
#include "support/wait_until.hpp"

namespace quarn {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

// Uses the system clock because `startedAt` is compared with it as milliseconds since the epoch;
// the speed tests use the steady clock instead.
std::int64_t wall_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class TaskTest : public ::testing::Test {
 protected:
  // The registry gets the same shell the fixture keeps, so whatever the tasks emit can be read
  // back. The body runs after all members are built, so `shell` is ready here.
  TaskTest() { registry.set_app(AppHandle{shell, std::make_shared<Runtime>()}); }
  ~TaskTest() override {
    // End whatever a test left running so no ticker outlives the test.
    for (auto& task : registry.all()) task->outcome.replace(TaskOutcome{"done", std::nullopt});
  }

  // Parses every update so far, in the order of emission. Each call builds a fresh list, so a test
  // must call it again to see later events.
  std::vector<Json> updates() const {
    std::vector<Json> out;
    for (const auto& e : shell->events_named("task://update"))
      out.push_back(Json::parse(e.payload));
    return out;
  }

  // A task put into the registry by hand, with no ticker.
  std::shared_ptr<Task> put(std::string id, std::int64_t started_at, std::string state) {
    // Only the id, start time and outcome are set, which is what listing and pruning are tested
    // on. Nothing is emitted for such a task.
    auto t = std::make_shared<Task>();
    t->id = id;
    t->started_at = started_at;
    t->outcome.replace(TaskOutcome{std::move(state), std::nullopt});
    registry.add(t);
    return t;
  }

  std::shared_ptr<HeadlessShell> shell = std::make_shared<HeadlessShell>();
  TaskRegistry registry;
};

TEST_F(TaskTest, StartEmitsOneFirstSnapshotAtOnce) {
  // Taken before the start, so that `startedAt` can be bounded from both sides.
  const auto before = wall_ms();
  TaskHandle t = start_task(registry, "install", "Installing Foo", "inst-1");
  auto ev = updates();
  ASSERT_EQ(ev.size(), 1u);
  const Json& j = ev[0];
  EXPECT_EQ(j["id"], t.task->id);
  EXPECT_EQ(t.task->id.size(), 36u);
  EXPECT_EQ(j["kind"], "install");
  EXPECT_EQ(j["title"], "Installing Foo");
  EXPECT_EQ(j["stage"], "Preparing");
  EXPECT_EQ(j["instanceId"], "inst-1");
  EXPECT_EQ(j["state"], "running");
  for (const char* k : {"progress", "etaSecs", "error"}) EXPECT_TRUE(j[k].is_null()) << k;
  for (const char* k : {"filesDone", "filesTotal", "bytesDone", "bytesTotal", "bytesPerSec"})
    EXPECT_EQ(j[k], 0) << k;
  EXPECT_GE(j["startedAt"].get<std::int64_t>(), before);
  EXPECT_LE(j["startedAt"].get<std::int64_t>(), wall_ms());
  EXPECT_EQ((registry.find(t.task->id) ? 1u : 0u), 1u);
}

TEST_F(TaskTest, SnapshotProgressAndEta) {
  struct Case {
    const char* name;
    bool determinate;
    std::uint64_t files_done, files_total, bytes_done, bytes_total, bps;
    std::optional<double> progress;
    std::optional<std::uint64_t> eta;
  };
  // Bytes decide the progress when their total is known, otherwise files do: 4 of 10 gives 0.4.
  // The time left is the missing bytes over the speed: (1000 - 750) / 100 = 2.5, cut to 2. At 1500
  // of 1000 bytes the progress stops at 1.0 and no time is given, as nothing is left.
  const Case cases[] = {
      {"indeterminate ignores counters", false, 4, 10, 500, 1000, 100, {}, {}},
      {"files when bytes unknown", true, 4, 10, 0, 0, 0, 0.4, {}},
      {"bytes over total capped", true, 0, 0, 1500, 1000, 100, 1.0, {}},
      {"eta rounds down", true, 0, 0, 750, 1000, 100, 0.75, 2},
      {"no speed no eta", true, 0, 0, 750, 1000, 0, 0.75, {}},
      {"nothing known", true, 3, 0, 0, 0, 0, {}, {}},
  };
  for (const Case& c : cases) {
    Task task;
    task.determinate = c.determinate;
    task.files_done = c.files_done;
    task.files_total = c.files_total;
    task.bytes_done = c.bytes_done;
    task.bytes_total = c.bytes_total;
    task.bytes_per_sec = c.bps;
    TaskInfo info = task_snapshot(task);
    EXPECT_EQ(info.progress, c.progress) << c.name;
    EXPECT_EQ(info.eta_secs, c.eta) << c.name;
  }
}

TEST_F(TaskTest, SerialisesTheFifteenKeysInOrder) {
  TaskInfo info;
  info.id = "i";
  info.kind = "java";
  info.title = "T \"q\"";
  info.stage = "S";
  // A whole number must keep its decimal point in the text, as 1.0 and not 1.
  info.progress = 1.0;
  info.files_done = 1;
  info.files_total = 2;
  info.bytes_done = 3;
  info.bytes_total = 4;
  info.bytes_per_sec = 5;
  info.eta_secs = 6;
  info.state = "failed";
  info.error = "Network error: x";
  info.started_at = 1700000000123;
  std::string out = json::text_of(info);
  EXPECT_EQ(out, R"({"id":"i","kind":"java","title":"T \"q\"","stage":"S","instanceId":null,)"
                 R"("progress":1.0,"filesDone":1,"filesTotal":2,"bytesDone":3,"bytesTotal":4,)"
                 R"("bytesPerSec":5,"etaSecs":6,"state":"failed","error":"Network error: x",)"
                 R"("startedAt":1700000000123})");

  info.progress = 0.5;
  info.eta_secs.reset();
  out = json::text_of(info);
  EXPECT_NE(out.find(R"("progress":0.5,)"), std::string::npos) << out;
  EXPECT_NE(out.find(R"("etaSecs":null,)"), std::string::npos) << out;
}

TEST_F(TaskTest, EndingAndStagesEmitTheirSnapshot) {
  TaskHandle t = start_task(registry, "copy", "Copying", std::nullopt);
  // These three calls emit nothing themselves; they give the stage change below something to
  // reset.
  set_task_totals(t, 3, 300);
  add_task_bytes(t, 100);
  count_task_file(t);
  // A new stage clears the counters and totals. The progress is therefore null although the stage
  // is determinate, since no total is known yet.
  set_task_stage(t, "Copying files", true);
  fail_task(t, Error::msg("The disk is full."));
  TaskHandle c = start_task(registry, "backup", "Backing up", std::nullopt);
  // A cancelled error goes through the same call but ends the task as "cancelled" instead of
  // "failed".
  fail_task(c, Error::cancelled());
  TaskHandle d = start_task(registry, "export", "Exporting", std::nullopt);
  finish_task(d);

  auto ev = updates();
  // Three events for the copy (start, stage, failure) and two each for the backup and the export.
  // The endings are thus at 2, 4 and 6.
  ASSERT_EQ(ev.size(), 7u);
  EXPECT_EQ(ev[1]["stage"], "Copying files");
  for (const char* k : {"filesDone", "filesTotal", "bytesDone", "bytesTotal"})
    EXPECT_EQ(ev[1][k], 0) << k;
  EXPECT_EQ(ev[1]["progress"], nullptr);
  EXPECT_EQ(ev[2]["state"], "failed");
  EXPECT_EQ(ev[2]["error"], "The disk is full.");
  EXPECT_EQ(ev[4]["state"], "cancelled");
  EXPECT_EQ(ev[4]["error"], "Cancelled");
  EXPECT_EQ(ev[6]["state"], "done");
  EXPECT_TRUE(ev[6]["error"].is_null());
}

TEST_F(TaskTest, CancelRequestSetsOnlyTheFlag) {
  TaskHandle t = start_task(registry, "modpack", "Installing pack", std::nullopt);
  // An unknown id is ignored and must not touch other tasks.
  request_task_cancel(registry, "no-such-task");
  EXPECT_FALSE(is_task_cancelled(t));
  request_task_cancel(registry, t.task->id);
  EXPECT_TRUE(is_task_cancelled(t));
  // Still just the event from the start: the request changes no state, and the task runs on until
  // its owner ends it.
  EXPECT_EQ(updates().size(), 1u);
  finish_task(t);
}

TEST_F(TaskTest, TakingBackBytesStopsAtZeroAndRaisesNothing) {
  Task task;
  // The task lives on the stack, so the shared pointer gets a deleter that does nothing; the
  // default one would delete memory that was never allocated with `new`.
  TaskHandle t{registry.app(), std::shared_ptr<Task>(&task, [](Task*) {})};
  add_task_bytes(t, 10);
  EXPECT_TRUE(task.dirty);
  // Cleared so that the last check can tell whether taking bytes back marks the task as changed.
  // It must not.
  task.dirty = false;
  take_back_task_bytes(t, 4);
  EXPECT_EQ(task.bytes_done, 6u);
  // Only 6 bytes are left, so taking 25 must stop at 0; a plain unsigned subtraction would wrap to
  // a huge number.
  take_back_task_bytes(t, 25);
  EXPECT_EQ(task.bytes_done, 0u);
  EXPECT_FALSE(task.dirty);
}

TEST_F(TaskTest, SpeedStartsAtTheInstantSpeedThenSmooths) {
  Task task;
  const auto t0 = std::chrono::steady_clock::now();
  TaskSpeedMeter meter{0, t0, 0.0};

  meter.tick(task, t0 + 1s);  // nothing yet
  EXPECT_EQ(task.bytes_per_sec, 0u);
  task.bytes_done = 1000;
  // The first real speed is taken as it is. Smoothing it against the initial 0 would show 200
  // instead of 1000.
  meter.tick(task, t0 + 2s);
  EXPECT_EQ(task.bytes_per_sec, 1000u);
  task.bytes_done = 1500;
  meter.tick(task, t0 + 3s);
  EXPECT_EQ(task.bytes_per_sec, 900u);  // 0.2 * 500 + 0.8 * 1000
  task.bytes_done = 0;                  // a new stage began
  // The count fell from 1500 to 0, which is read as no bytes in this second and not as a negative
  // speed: 0.8 * 900 = 720.
  meter.tick(task, t0 + 4s);
  EXPECT_EQ(task.bytes_per_sec, 720u);
  meter.tick(task, t0 + 4s);  // no time passed: speed kept
  EXPECT_EQ(task.bytes_per_sec, 720u);
}

// The one real-time case: the ticker's own cadence.
TEST_F(TaskTest, TickerEmitsOnlyChangesAndLetsGoAfterTheEnd) {
  // A weak pointer watches the task without keeping it alive.
  std::weak_ptr<Task> weak;
  {
    TaskHandle t = start_task(registry, "install", "Installing", std::nullopt);
    weak = t.task;
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(updates().size(), 1u) << "ticks without a change emit nothing";

    set_task_totals(t, 0, 10'000);
    add_task_bytes(t, 1000);
    ASSERT_TRUE(testing::wait_until([&] { return updates().size() >= 2; }));
    // The new totals and the added bytes are expected together in one snapshot.
    ASSERT_EQ(updates().size(), 2u);
    EXPECT_EQ(updates()[1]["bytesDone"], 1000);
    finish_task(t);
  }
  // An hour ahead of now, the ended task is old enough to be pruned, which drops the registry's
  // hold. The handle went with the block above, so the pointer expires once the ticker lets go
  // too.
  list_and_prune_tasks(registry, wall_ms() + 3'600'000);
  EXPECT_TRUE(testing::wait_until([&] { return weak.expired(); }));
}

TEST_F(TaskTest, ListPrunesEndedTasksTenMinutesOldAndSortsByStart) {
  const std::int64_t now = 1'700'000'000'000;
  // Ten minutes are 600000 ms, and the limit itself already counts as old. One millisecond less
  // keeps a task, and a running one stays whatever its age. The age is counted from the start
  // time, the only time `put` sets.
  put("done-exactly-10min", now - 600'000, "done");
  put("failed-older", now - 700'000, "failed");
  put("done-just-younger", now - 599'999, "done");
  put("running-an-hour", now - 3'600'000, "running");
  // Added in the order c, b, a, so the sorted result can't come from the order of adding.
  put("c", now + 2000, "running");
  put("b", now + 1000, "cancelled");
  put("a", now, "running");

  auto ids = [&](std::int64_t at) {
    std::vector<std::string> out;
    for (const auto& info : list_and_prune_tasks(registry, at)) out.push_back(info.id);
    return out;
  };
  const std::vector<std::string> expected = {"running-an-hour", "done-just-younger", "a", "b", "c"};
  EXPECT_EQ(ids(now), expected);
  EXPECT_EQ(ids(now), expected);  // gone for good
  // Seven were added and two pruned; listing really removes them from the registry.
  EXPECT_EQ(registry.all().size(), 5u);
}

TEST_F(TaskTest, ListWithNoTasksIsEmpty) {
  EXPECT_TRUE(list_and_prune_tasks(registry, 0).empty());
}

TEST_F(TaskTest, GuardFailsATaskItsOwnerLeftRunning) {
  std::shared_ptr<Task> left, ended;
  ::testing::internal::CaptureStderr();
  // The throw unwinds through the guard, whose end marks the task as failed. The runtime then
  // reports the exception on stderr, which is why that is captured.
  registry.app().runtime->spawn([&] {
    TaskGuard guard(start_task(registry, "content", "Installing content", std::nullopt));
    left = guard.handle().task;
    throw std::runtime_error("unexpected");
  });
  {
    TaskGuard guard(start_task(registry, "launch", "Launching", std::nullopt));
    ended = guard.handle().task;
    // Passes the value through and ends the task as done, so the guard finds it ended and leaves
    // the outcome alone.
    auto r = end_task<int>(guard.handle(), 5);
    EXPECT_EQ(r, 5);
  }
  registry.app().runtime->wait_idle();  // the job and both tickers are over
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("unexpected"), std::string::npos);
  {
    EXPECT_EQ(left->outcome.copy().state, "failed");
    EXPECT_EQ(left->outcome.copy().error, "The task stopped unexpectedly.");
  }
  EXPECT_EQ(ended->outcome.copy().state, "done");
  EXPECT_FALSE(ended->outcome.copy().error.has_value());
}

TEST_F(TaskTest, EndTaskFailsFromAnError) {
  TaskHandle t = start_task(registry, "java", "Installing Java", std::nullopt);
  // The error is handed back to the caller as well as recorded in the task, so one call both ends
  // the task and returns the result.
  Status s = end_task<void>(t, fail(Error::cancelled()));
  EXPECT_FALSE(s.has_value());
  EXPECT_EQ(t.task->outcome.copy().state, "cancelled");
}

}  // namespace
}  // namespace quarn
