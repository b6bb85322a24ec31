/*
 * Checks which command-line switches the headless runner takes in each kind of build, and how the
 * window picks the same switches out of a mixed list. Argument lists go through
 * parse_invoke_options with the build kind as a plain parameter, so one test binary covers both
 * builds. A refused list is compared by its error text, an accepted one by the options it fills
 * in. The usage text is held to the same split.
 */
#include "app/invoke_options.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quarn {
namespace {

// The shipped runner works on the player's real data folder and keyring: the
// switches that point it elsewhere exist only in the test-hooks build.
TEST(InvokeOptions, TestSwitchesExistOnlyInTheTestHooksBuild) {
  struct Case {
    std::vector<std::string_view> args;
    bool test_build;
    std::string error;  // empty: accepted
  };
  // Where several switches are given, the error names the one refused: --wait-tasks passes in both
  // builds, so the second case fails on --credentials. A value outside the known ones (disk) and a
  // switch whose value is left out both read as an unknown option.
  const Case cases[] = {
      {{"--endpoints", "/tmp/e.json"}, false, "--endpoints exists only in the test-hooks build"},
      {{"--wait-tasks", "--credentials", "memory"},
       false,
       "--credentials exists only in the test-hooks build"},
      {{"--credentials", "system"}, false, "--credentials exists only in the test-hooks build"},
      {{"--ca-file", "/tmp/ca.pem"}, false, "--ca-file exists only in the test-hooks build"},
      {{"--update-pubkey", "/tmp/k.pub"},
       false,
       "--update-pubkey exists only in the test-hooks build"},
      {{"--featured-servers", "/tmp/f.json"},
       false,
       "--featured-servers exists only in the test-hooks build"},
      {{"--wait-tasks"}, false, ""},
      {{"--endpoints", "/tmp/e.json", "--wait-tasks", "--credentials", "memory", "--ca-file",
        "/tmp/ca.pem", "--update-pubkey", "/tmp/k.pub", "--featured-servers", "/tmp/f.json"},
       true,
       ""},
      {{"--credentials", "disk"}, true, "unknown option --credentials"},
      {{"--endpoints"}, true, "unknown option --endpoints"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_invoke_options(c.args, c.test_build);
    SCOPED_TRACE(fmt::format("{} ({})", fmt::join(c.args, " "), c.test_build ? "test" : "shipped"));
    if (!c.error.empty()) {
      ASSERT_FALSE(parsed);
      EXPECT_EQ(parsed.error().display(), c.error);
      continue;
    }
    ASSERT_TRUE(parsed) << parsed.error().display();
    // Holds for both accepted cases, since each of them passes --wait-tasks.
    EXPECT_TRUE(parsed->wait_tasks);
    // The build flag doubles as the expected value here: the accepted test-hooks case gives every
    // switch and the accepted shipped case gives none of them. A new accepted case with only some
    // of the switches would need its own expectations.
    EXPECT_EQ(parsed->setup.memory_credentials, c.test_build);
    EXPECT_EQ(parsed->setup.endpoints_file.empty(), !c.test_build);
    EXPECT_EQ(parsed->setup.ca_file.empty(), !c.test_build);
    EXPECT_EQ(parsed->setup.update_key_file.empty(), !c.test_build);
    EXPECT_EQ(parsed->setup.featured_servers_file.empty(), !c.test_build);
  }
  EXPECT_EQ(invoke_usage(false).find("--endpoints"), std::string::npos);
  EXPECT_EQ(invoke_usage(false).find("--credentials"), std::string::npos);
  EXPECT_EQ(invoke_usage(false).find("--ca-file"), std::string::npos);
  EXPECT_EQ(invoke_usage(false).find("--update-pubkey"), std::string::npos);
  EXPECT_EQ(invoke_usage(false).find("--featured-servers"), std::string::npos);
}

// The window's arguments also carry the toolkit's; the same switches are
// read among them and the rest is left alone.
TEST(InvokeOptions, TheWindowReadsTheSameSwitchesAmongItsOwn) {
  // The foreign --gtk-debug brings a value and --display stands last without one; neither may stop
  // the reading or swallow a switch that follows.
  const std::vector<std::string_view> args{"--gtk-debug", "all",         "--featured-servers",
                                           "/tmp/f.json", "--endpoints", "/tmp/e.json",
                                           "--display"};
  HeadlessOptions o = window_test_switches(args);
  EXPECT_EQ(o.featured_servers_file, "/tmp/f.json");
  EXPECT_EQ(o.endpoints_file, "/tmp/e.json");
  // A switch that isn't given leaves its field empty.
  EXPECT_TRUE(o.update_key_file.empty());
}

}  // namespace
}  // namespace quarn
