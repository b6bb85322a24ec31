// Whole launches through quarn-invoke: a signed-in player, the loopback game
// mirror and sign-in services, and the fake game as the version's client.

#include <gtest/gtest.h>

#include <algorithm>

#include "support/fake_game.hpp"
#include "support/launch_fixture.hpp"

namespace quarn {
namespace {

using namespace testing;
using json::Value;

struct LaunchFlow : LaunchFixture {};

TEST_F(LaunchFlow, AModernGameRunsLogsAndExitsWithItsPlayTime) {
  // The script sends one line by each route: plain stdout, a log4j record and stderr. The sleep is
  // longer than a second because play time is counted in whole seconds.
  auto id = instance(
      "1.20.1", {"out plain line with MC-SECRET-TOKEN", "xml INFO main 1700000000000 hello xml",
                 "err an error line", "sleep 1200", "exit 0"});
  auto launched = call("launch_instance", {{"id", id}, {"options", nullptr}});
  ASSERT_EQ(launched["ok"], true) << session->raw();
  auto started = event_for("game://started", id);
  // A null value means the event did not come, so it is checked before any field is read.
  ASSERT_FALSE(started.is_null());
  EXPECT_GT(started["pid"].get<int>(), 0);
  auto exited = event_for("game://exited", id);
  ASSERT_FALSE(exited.is_null()) << session->raw();
  EXPECT_EQ(exited["code"], 0);
  EXPECT_EQ(exited["crashed"], false);
  EXPECT_EQ(exited["killed"], false);
  EXPECT_EQ(exited["crashReport"], nullptr);
  // The game slept 1.2 s after the JVM came up.
  EXPECT_GE(exited["playedSecs"].get<int>(), 1);

  auto texts = logged_texts(id);
  for (const char* want : {"plain line with <access token hidden>", "hello xml", "an error line"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), want), texts.end()) << want;
  // The search covers the session's raw output as a whole, so a token in a reply or in another
  // event would fail too, not just one in a log line.
  EXPECT_EQ(session->raw().find("MC-SECRET-TOKEN"), std::string::npos);

  auto view = call("get_instance", {{"id", id}})["value"];
  // The instance was new, so its total equals the play time of this one run.
  EXPECT_EQ(view["playTimeSecs"], exited["playedSecs"]);
  EXPECT_TRUE(view["lastPlayed"].is_number());
  EXPECT_EQ(view["running"], false);

  // The command line the game was given.
  auto dir = game_dir(id);
  auto capture = read_fake_game_capture(dir);
  ASSERT_TRUE(capture.is_object()) << dir;
  EXPECT_EQ(capture["cwd"], dir);
  EXPECT_EQ(capture["env"]["QUARN_LAUNCHER"], "quarn-launcher/" QUARN_VERSION);
  // A Java read gives -1 at the end of a stream, so the game finds its standard input already at
  // its end.
  EXPECT_EQ(capture["stdin"], -1);
  auto args = capture["args"];
  ASSERT_GE(args.size(), 2u);
  EXPECT_EQ(args[0], "--username");
  EXPECT_EQ(args[1], "Steve");
  EXPECT_EQ(std::find(args.begin(), args.end(), "--width"), args.end());  // no custom size
  // The arguments are dumped into one string, because the values after the equals signs differ
  // between machines and the checks look just for the names.
  auto jvm = capture["jvm"].dump();
  EXPECT_NE(jvm.find("-Djava.library.path="), std::string::npos) << jvm;
  EXPECT_NE(jvm.find("-Dlog4j.configurationFile="), std::string::npos);
  EXPECT_EQ(jvm.find("-Dos.windows=1"), std::string::npos);
  EXPECT_NE(jvm.find("-Dfake.script="), std::string::npos);
  auto launch_log = read_text(std::filesystem::path(dir) / "logs/quarn-launch.txt");
  EXPECT_EQ(launch_log.find("MC-SECRET-TOKEN"), std::string::npos);
  // The launch log has one argument per line, so this finds the main class as a full line with the
  // game's own arguments right behind it.
  EXPECT_NE(launch_log.find("\nFakeGame\n--username\nSteve\n"), std::string::npos) << launch_log;
}

TEST_F(LaunchFlow, ALegacyGameGetsItsOldArgumentsAndACrashIsReported) {
  // The report is written first, then the process ends with a code of its own, so both signs of a
  // crash are present.
  auto id = instance("1.7.10", {"crash", "err something broke", "exit 3"});
  ASSERT_EQ(call("launch_instance", {{"id", id}, {"options", nullptr}})["ok"], true)
      << session->raw();
  auto exited = event_for("game://exited", id);
  ASSERT_FALSE(exited.is_null()) << session->raw();
  EXPECT_EQ(exited["code"], 3);
  EXPECT_EQ(exited["crashed"], true);
  ASSERT_TRUE(exited["crashReport"].is_string());
  auto tail = exited["tail"].dump();
  EXPECT_NE(tail.find("something broke"), std::string::npos) << tail;
  // The path from the exit event is passed on unchanged, which shows that the command accepts what
  // the event hands out. "boom" is the text the fake game's crash step writes.
  auto report = call("read_crash_report", {{"path", exited["crashReport"]}});
  EXPECT_EQ(report["value"], "boom") << report;

  auto args = read_fake_game_capture(game_dir(id))["args"];
  ASSERT_GE(args.size(), 4u);
  // The full list is compared here, so an argument added or placed differently for this old
  // version would fail the test.
  EXPECT_EQ(args, (Value{"--username", "Steve", "--version", "1.7.10"})) << args;
}

TEST_F(LaunchFlow, ASecondLaunchIsRefusedAndStopEndsTheGame) {
  auto id = instance("1.20.1", {"out waiting", "waitstop"});
  // The requests are sent by hand instead of through call(), so the second is on its way before
  // the first reply is read.
  int first = next_id++, second = next_id++;
  session->send(first, "launch_instance", {{"id", id}, {"options", nullptr}});
  session->send(second, "launch_instance", {{"id", id}, {"options", nullptr}});
  // Both run at once; whichever claims the instance first starts it.
  auto a = session->reply(first), b = session->reply(second);
  // Exactly one of the two may succeed, and the test does not care which.
  ASSERT_NE(a["ok"], b["ok"]) << session->raw();
  // The wording depends on how far the winner had got when the other request was checked, so both
  // refusals are accepted.
  auto why = (a["ok"] == true ? b : a)["error"].get<std::string>();
  EXPECT_TRUE(why == "This instance is already starting." ||
              why == "This instance is already running.")
      << why;
  // Waiting for the start event settles the race. From here on the instance is listed as running,
  // and a further launch has one possible refusal.
  ASSERT_FALSE(event_for("game://started", id).is_null());

  auto running = call("running_instances");
  EXPECT_NE(running["value"].dump().find(id), std::string::npos) << running;
  auto again = call("launch_instance", {{"id", id}, {"options", nullptr}});
  EXPECT_EQ(again["error"], "This instance is already running.");

  EXPECT_EQ(call("stop_instance", {{"id", id}})["ok"], true);
  // The reply to the stop does not carry the result. How the game ended is told by the exit event,
  // where 137 is 128 plus signal number 9.
  auto exited = event_for("game://exited", id);
  ASSERT_FALSE(exited.is_null()) << session->raw();
  EXPECT_EQ(exited["killed"], true);
  EXPECT_EQ(exited["crashed"], false);
  EXPECT_EQ(exited["code"], 137);
  // No wait is needed, because the game leaves the list of running games before its exit event is
  // sent.
  EXPECT_EQ(call("running_instances")["value"].dump().find(id), std::string::npos);
}

}  // namespace
}  // namespace quarn
