/*
 * Checks the parts of a launch that need no game process: the text of the launch log, the place of
 * extra JVM arguments and the refusals given before anything starts. The refusals go through the
 * launch command itself, which looks first at claims and running games and later at the account. A
 * claim must be given back on failure, or the instance could not be launched again.
 */
#include "minecraft/launch/launch.hpp"

#include <gtest/gtest.h>

#include "auth/refresh.hpp"
#include "commands/contexts.hpp"
#include "instances/store.hpp"
#include "minecraft/launch/games.hpp"
#include "support/test_state.hpp"

namespace quarn {
namespace {

TEST(Launch, TheLogHidesBothTokens) {
  // The access token is masked wherever its text appears, even inside a longer argument. The
  // cosmetics token is not passed in, so it is recognised by its property name and everything
  // after the equals sign is hidden.
  auto text = launch_log_text(
      "My \"pack\"", "/jre/bin/java",
      {"-Xmx2G", "-Dquarn.cosmetics.token=abc", "--accessToken", "eyJ9", "token:eyJ9:uuid"}, "eyJ9",
      "2026-01-02 03:04:05");
  EXPECT_EQ(text, "Quarn " QUARN_VERSION
                  " \u2014 launch of \"My \"pack\"\" at 2026-01-02 03:04:05\n"
                  "Java: /jre/bin/java\n\n-Xmx2G\n-Dquarn.cosmetics.token=<hidden>\n--accessToken\n"
                  "<access token hidden>\ntoken:<access token hidden>:uuid\n");
  // An empty token must mask nothing. An empty search text matches at every position, so a plain
  // replacement would spoil the line.
  EXPECT_NE(launch_log_text("n", "j", {"a"}, "", "t").find("\na\n"), std::string::npos);
}

TEST(Launch, CompanionArgumentsGoRightBeforeTheMainClass) {
  // The class name appears twice. The first is the main class and the second an argument of the
  // game, so the insertion has to stop at the first.
  std::vector<std::string> args{"-Xmx1G", "-cp", "x", "net.Main", "--demo", "net.Main"};
  insert_companion_args(args, "net.Main", {"-Dfabric.addMods=/m.jar", "-Dquarn.moments=true"});
  EXPECT_EQ(args,
            (std::vector<std::string>{"-Xmx1G", "-cp", "x", "-Dfabric.addMods=/m.jar",
                                      "-Dquarn.moments=true", "net.Main", "--demo", "net.Main"}));
}

TEST(Launch, RefusalsBeforeAnythingStarts) {
  testing::TestApp app;
  auto inst = instance_default();
  inst.id = "inst";
  inst.name = "Pack";
  ASSERT_TRUE(save_instance(folders(*app.state), inst));

  {
    // The claim lasts as long as this block. It must be gone before the next check, which expects
    // the refusal for a running game.
    auto claim = claim_instance(app.state->running_games, "inst");
    ASSERT_TRUE(claim);
    EXPECT_EQ(app.invoke("launch_instance", {{"id", "inst"}, {"options", {}}}).json,
              R"("This instance is already starting.")");
  }
  // An entry in the registry is enough for this refusal, and no process stands behind it.
  app.state->running_games.add("inst", std::make_shared<RunningGame>());
  EXPECT_EQ(app.invoke("launch_instance", {{"id", "inst"}}).json,
            R"("This instance is already running.")");
  app.state->running_games.remove("inst");
  // Both refusals come before a task is created, so the user sees no failed launch task for them.
  EXPECT_TRUE(app.shell->events_named("task://update").empty());

  EXPECT_EQ(app.invoke("launch_instance", {{"id", "nope"}}).json,
            R"("Instance 'nope' was not found or is damaged.")");
  EXPECT_NE(app.invoke("launch_instance", {{"id", "inst"}, {"options", {{"world", 5}}}})
                .json.find("invalid args `options` for command `launch_instance`"),
            std::string::npos);

  // No account: the task fails with the sign-in refusal, and the claim is
  // released so the next launch gets as far again.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(app.invoke("launch_instance", {{"id", "inst"}, {"options", nullptr}}).json,
              R"("NO_ACCOUNT: Sign in with a Microsoft account first.")");
  // No update had been emitted by the time of the check above, so the last one tells how the
  // second of these two launches ended.
  auto updates = app.shell->events_named("task://update");
  ASSERT_FALSE(updates.empty());
  auto last = *json::parse_value(updates.back().payload);
  EXPECT_EQ(last["title"], "Launching Pack");
  EXPECT_EQ(last["state"], "failed");
  EXPECT_EQ(last["error"], "NO_ACCOUNT: Sign in with a Microsoft account first.");
}

}  // namespace
}  // namespace quarn
