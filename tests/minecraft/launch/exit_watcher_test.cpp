/*
 * Runs a scripted fake game in a real child JVM, follows it to its end and checks what the shell,
 * the instance store, the presence and the registry of running games are left with. The fixture's
 * start() spawns the child and hands it over, exited() blocks until the end has been reported, and
 * the emitted log texts are read after that. The play-time test puts a made-up clock in place of
 * the real one. The last test needs no process: it calls the crash report search on files whose
 * times it sets itself.
 */
#include "minecraft/launch/exit_watcher.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "commands/contexts.hpp"
#include "instances/store.hpp"
#include "minecraft/launch/follow_game.hpp"
#include "minecraft/launch/output_pump.hpp"
#include "presence/presence_session.hpp"
#include "presence/presence_state.hpp"
#include "state/settings_store.hpp"
#include "support/fake_game.hpp"
#include "support/test_state.hpp"
#include "support/wait_until.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;

class GameRun : public ::testing::Test {
 protected:
  void SetUp() override {
    instance = instance_default();
    instance.id = "inst";
    instance.game_version = "1.21.1";
    instance.loader = "fabric";
    // Starts above zero so that the check after a run can tell play time that was added from play
    // time that was overwritten.
    instance.play_time_secs = 10;
    ASSERT_TRUE(save_instance(folders(*app.state), instance));
    game_dir = app.dir / "game";
    fs::create_directories(game_dir);
  }

  // Starts the fake game with the script and follows it as a launch does.
  std::uint32_t start(const std::vector<std::string>& script, FollowOptions options = {}) {
    SpawnRequest r;
    r.program = testing::java_executable();
    r.args = {testing::fake_game_script(app.dir / "script.txt", script), "-cp",
              testing::fake_game_jar().string(), "FakeGame"};
    r.working_dir = game_dir;
    auto child = spawn_child(r);
    EXPECT_TRUE(child);
    // The pid is read before the child is moved into StartedGame, because after the move *child no
    // longer holds a process to ask.
    std::uint32_t pid = (*child)->pid();
    // The last value is the access token. The first test has the game print it and expects it
    // masked in the log.
    StartedGame g{std::shared_ptr<ChildProcess>(std::move(*child)),
                  instance,
                  game_dir,
                  {},
                  {},
                  "Steve",
                  "secret-token"};
    follow_game(game_host(*app.state), std::move(g), options);
    return pid;
  }

  // Parses the first exit event. A test that runs a second game must clear the shell in between,
  // or it reads the first game's end again. On a timeout the failure is recorded and an empty
  // value returned, since an ASSERT macro cannot be used in a function that returns a value.
  json::Value exited() {
    if (!testing::wait_until([&] { return !app.shell->events_named("game://exited").empty(); })) {
      ADD_FAILURE() << "no game://exited";
      return {};
    }
    return *json::parse_value(app.shell->events_named("game://exited")[0].payload);
  }

  // Flattens the batches into one list in the order they were emitted, so callers need not care
  // where a batch was cut.
  std::vector<std::string> logged_texts() {
    std::vector<std::string> out;
    for (const auto& e : app.shell->events_named("game://log")) {
      auto batch = *json::parse_value(e.payload);
      for (const auto& l : batch["lines"]) out.push_back(l["text"]);
    }
    return out;
  }

  testing::TestApp app;
  Instance instance;
  fs::path game_dir;
};

TEST_F(GameRun, ACleanExitIsReportedAndRecorded) {
  std::uint32_t pid =
      start({"out [main/INFO]: hello secret-token", "xml WARN Render 1700000000000 from log4j",
             "err on stderr", "exit 0"});
  auto started = app.shell->events_named("game://started");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].payload, R"({"instanceId":"inst","pid":)" + std::to_string(pid) + "}");
  ASSERT_EQ(app.state->presence->sessions().size(), 1u);
  EXPECT_EQ(app.state->presence->sessions()[0].label, "Minecraft 1.21.1 with Fabric");

  auto e = exited();
  EXPECT_EQ(e["instanceId"], "inst");
  EXPECT_EQ(e["code"], 0);
  EXPECT_EQ(e["crashed"], false);
  EXPECT_EQ(e["killed"], false);
  EXPECT_TRUE(e["crashReport"].is_null());
  EXPECT_EQ(e["tail"], json::Value::array());
  auto texts = logged_texts();
  // Stdout and stderr are separate pipes, so the order of lines between the two is not fixed.
  // Sorting makes the comparison independent of it.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"[main/INFO]: hello <access token hidden>",
                                             "from log4j", "on stderr"}));

  // These checks do not wait, so the registry, the presence and the stored instance must all be up
  // to date before the exit event goes out.
  EXPECT_EQ(app.invoke("running_instances").json, "[]");
  EXPECT_TRUE(app.state->presence->sessions().empty());
  auto after = load_instance(folders(*app.state), "inst");
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->last_played.has_value());
  // Whole seconds are added to the ten the instance already had.
  EXPECT_EQ(after->play_time_secs, 10u + e["playedSecs"].get<std::uint64_t>());
  // With the settings left as they are, the window is minimized for the game and brought back once
  // it has ended.
  EXPECT_EQ(app.shell->window_ops(),
            (std::vector<std::string>{"minimize", "show", "unminimize", "focus"}));
}

TEST_F(GameRun, ANonZeroExitOrACrashReportCountsAsACrash) {
  std::vector<std::string> script;
  for (int i = 1; i <= 45; ++i) script.push_back("out line " + std::to_string(i));
  script.push_back("exit 3");
  start(script);
  auto e = exited();
  EXPECT_EQ(e["code"], 3);
  EXPECT_EQ(e["crashed"], true);
  ASSERT_EQ(e["tail"].size(), 40u);
  EXPECT_EQ(e["tail"][0], "line 6");

  app.shell->clear();
  // Exit code 0 alone would count as a clean end. The report written during this run is what turns
  // it into a crash.
  start({"out bye", "crash", "exit 0"});
  e = exited();
  EXPECT_EQ(e["code"], 0);
  EXPECT_EQ(e["crashed"], true);
  ASSERT_TRUE(e["crashReport"].is_string());
  EXPECT_EQ(fs::path(e["crashReport"].get<std::string>()).parent_path(),
            game_dir / "crash-reports");
  EXPECT_EQ(e["tail"], json::Value({"bye"}));
}

TEST_F(GameRun, StopEndsTheGameOnceAndCountsAsKilled) {
  (void)update_settings(folders(*app.state), [](Settings& s) { s.on_game_launch = "keep"; });
  // Nothing has been started yet, so the stop is answered with a message and has no process to
  // end.
  EXPECT_EQ(app.invoke("stop_instance", {{"id", "inst"}}).json, R"("The game isn't running.")");
  std::uint32_t pid = start({"crash", "waitstop"});
  auto rows = *json::parse_value(app.invoke("running_instances").json);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["instanceId"], "inst");
  EXPECT_EQ(rows[0]["pid"], pid);
  EXPECT_TRUE(rows[0]["startedAt"].is_number_integer());
  // Let the script write its crash report first.
  ASSERT_TRUE(testing::wait_until([&] {
    // With an error code the iterator does not throw while the folder is still missing. It equals
    // the end iterator, and the next poll tries again. Comparing the text also keeps a report that
    // is created but not yet written from passing.
    std::error_code ec;
    for (const auto& f : fs::directory_iterator(game_dir / "crash-reports", ec))
      if (testing::read_text(f.path()) == "boom") return true;
    return false;
  }));

  EXPECT_EQ(app.invoke("stop_instance", {{"id", "inst"}}).json, "null");
  // A second stop finds the game ending, or gone if its watcher has already
  // seen it end: the answer is the watcher's timing, the single end is not.
  const std::string again = app.invoke("stop_instance", {{"id", "inst"}}).json;
  EXPECT_TRUE(again == "null" || again == R"("The game isn't running.")") << again;
  auto e = exited();
  // The game leaves the registry before its end is told.
  EXPECT_EQ(app.invoke("stop_instance", {{"id", "inst"}}).json, R"("The game isn't running.")");
  EXPECT_EQ(e["killed"], true);
  // There is a crash report and the exit code is not zero, yet an end asked for through
  // stop_instance is told as killed and not as a crash.
  EXPECT_EQ(e["crashed"], false);
  EXPECT_EQ(e["code"], 137);  // ended by SIGKILL
  EXPECT_TRUE(e["crashReport"].is_string());
  EXPECT_EQ(e["tail"], json::Value::array());
  EXPECT_EQ(app.shell->events_named("game://exited").size(), 1u);
  EXPECT_TRUE(app.shell->window_ops().empty());  // "keep" leaves the window alone

  EXPECT_EQ(app.invoke("inject_game_log", {{"id", "inst"}, {"text", "x"}}).json,
            R"("Only available in development builds.")");
}

TEST_F(GameRun, OutputWithoutLineFeedsIsCutBatchedAndTailedWithinBounds) {
  // The token straddles the first 1 MiB cut: it is hidden whole, in the
  // events and in the exit report's tail.
  start({"flood 1048570", "raw secret-token", "flood 100", "exit 1"});
  auto e = exited();
  const std::string hidden = "<access token hidden>";
  std::string joined;
  for (const auto& t : logged_texts()) joined += t;
  EXPECT_EQ(joined, std::string(1048570, 'x') + hidden + std::string(100, 'x'));
  ASSERT_EQ(e["tail"].size(), 2u);
  // The tail is limited by bytes, counted from the end. The last piece takes 21 bytes for the mask
  // and 100 for the flood, and the piece before it keeps just its final bytes to fill the rest.
  EXPECT_EQ(e["tail"][0], std::string(kTailBytes - hidden.size() - 100, 'x'));
  EXPECT_EQ(e["tail"][1], hidden + std::string(100, 'x'));

  // 64 MiB with no line feed: every event and the tail stay within their
  // bytes, and what the pump could not keep up with is counted (in 1 MiB
  // pieces) in lines of ours.
  app.shell->clear();
  start({"flood 67108864", "exit 1"});
  e = exited();
  std::size_t logged = 0;
  for (const auto& event : app.shell->events_named("game://log")) {
    // The extra 1024 bytes leave room for the JSON around the text.
    EXPECT_LE(event.payload.size(), kBatchBytes + 1024);
    auto batch = *json::parse_value(event.payload);
    for (const auto& l : batch["lines"]) {
      const std::string& text = l["text"].get_ref<const std::string&>();
      // The number follows the seven characters of the prefix, and stoull stops at the space after
      // it. The flood is exactly 64 pieces of 1 MiB, so a dropped piece counts as a full one and
      // the sum is the same however many were dropped.
      if (text.starts_with("Quarn: "))
        logged += kMaxLineBytes * std::stoull(text.substr(7));
      else
        logged += text.size();
    }
  }
  EXPECT_EQ(logged, 64u << 20);
  std::size_t tail_bytes = 0;
  for (const auto& t : e["tail"]) tail_bytes += t.get<std::string>().size();
  EXPECT_EQ(tail_bytes, kTailBytes);
}

TEST_F(GameRun, PlayTimeFromTheInjectedClock) {
  // Milliseconds are rounded down to whole seconds, so 59900 gives 59. A clock that went back five
  // seconds gives 0, not a negative or wrapped number.
  struct Case {
    std::int64_t end;
    std::uint64_t played;
  } cases[] = {{1'000'000 + 59'900, 59}, {1'000'000 - 5'000, 0}};
  for (const auto& c : cases) {
    app.shell->clear();
    // The first call answers with the start time and later calls with the end time. The counter is
    // shared because the function is copied along with the options and all copies must count
    // together, and atomic because the calls may come from different threads.
    auto calls = std::make_shared<std::atomic<int>>(0);
    FollowOptions o;
    o.now = [calls, c] { return calls->fetch_add(1) == 0 ? 1'000'000 : c.end; };
    start({"exit 0"}, o);
    EXPECT_EQ(exited()["playedSecs"], c.played);
  }
}

TEST(CrashReports, NewestAtOrAfterTheStartFirstListedOfEqualTimes) {
  testing::TempDir dir;
  auto reports = dir / "crash-reports";
  fs::create_directories(reports);
  // Sets an exact modification time. The file clock may have another epoch than the system clock,
  // hence the conversion.
  auto at = [&](const char* name, std::int64_t ms) {
    testing::write_text(reports / name, "x");
    auto sys = std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(ms));
    fs::last_write_time(reports / name, std::chrono::file_clock::from_sys(sys));
  };
  at("old.txt", 1'000'000);
  // The start time itself is included: a report from 1000000 is too old for a start one
  // millisecond later, but is found for a start at the same millisecond.
  EXPECT_EQ(find_crash_report(dir.path(), 1'000'001), std::nullopt);
  EXPECT_EQ(find_crash_report(dir.path(), 1'000'000), reports / "old.txt");
  at("b.txt", 2'000'000);
  at("a.txt", 2'000'000);
  std::optional<fs::path> first;
  // Directory order is not specified, so the test walks the same folder to learn which of the two
  // equally new files is listed first.
  for (const auto& e : fs::directory_iterator(reports))
    if (e.path().filename() != "old.txt") {
      first = e.path();
      break;
    }
  EXPECT_EQ(find_crash_report(dir.path(), 0), first);
  EXPECT_EQ(find_crash_report(dir.path() / "missing", 0), std::nullopt);
}

}  // namespace
}  // namespace quarn
