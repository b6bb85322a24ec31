#include "platform/this_process.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/process.hpp"

namespace quarn {
namespace {

TEST(ThisProcess, ABigStackThreadHasItsEightMebibytes) {
  std::size_t stack = 0;
  bool other_thread = false;
  const auto caller = pthread_self();
  ASSERT_TRUE(run_on_big_stack([&] {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    other_thread = !pthread_equal(pthread_self(), caller);
  }));
  EXPECT_TRUE(other_thread);
  EXPECT_GE(stack, 8u << 20);
}

// What the process was started with, read before any case pins it: the pin
// holds for the rest of the process, so a later run of the case in the same
// process finds TZ already set.
const std::string kGivenTimeZone = [] {
  const char* given = std::getenv("TZ");
  return std::string(given ? given : "unset");
}();

TEST(ThisProcess, APinnedTimeZoneKeepsLocalTimesAndStaysOurOwn) {
  const std::string& before = kGivenTimeZone;
  auto local = [] {
    std::time_t t = 1'700'000'000;
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S %z", &tm);
    return std::string(text);
  };
  const std::string time_before = local();
  pin_local_time_zone();
  pin_local_time_zone();
  EXPECT_EQ(local(), time_before);
  EXPECT_NE(std::getenv("TZ"), nullptr);
  EXPECT_EQ(local_time_zone_pinned(), before == "unset");

  // A child sees the time zone the process was given.
  SpawnRequest r;
  r.program = "/bin/sh";
  r.args = {"-c", "printf %s \"${TZ-unset}\""};
  auto child = spawn_child(r);
  ASSERT_TRUE(child) << child.error().display();
  std::string out;
  char buf[256];
  long n;
  int fd = (*child)->take_stdout();
  while ((n = read_pipe(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  close_pipe(fd);
  EXPECT_EQ((*child)->wait(), 0);
  EXPECT_EQ(out, before);
}

}  // namespace
}  // namespace quarn
