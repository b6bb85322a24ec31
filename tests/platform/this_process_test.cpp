#include "platform/this_process.hpp"

#include <gtest/gtest.h>
#include <malloc.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <latch>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/process.hpp"

namespace quarn {
namespace {

// The allocator's pools, as the C library lists them.
int allocator_pools() {
  char* text = nullptr;
  std::size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  malloc_info(0, out);
  std::fclose(out);
  int pools = 0;
  for (std::string_view rest(text, size); rest.find("<heap nr=") != std::string_view::npos; ++pools)
    rest.remove_prefix(rest.find("<heap nr=") + 1);
  std::free(text);
  return pools;
}

TEST(ThisProcessDeathTest, ThreadsThatComeAndGoShareTheBoundedAllocatorPools) {
  // In a process of its own: the suite's earlier cases made pools already.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bound_allocator_pools();
        // Bursts of threads that each hold memory at once, as the runtime's
        // pools start them for a burst of work and retire them after.
        for (int burst = 0; burst < 4; ++burst) {
          constexpr int kThreads = 16;
          std::latch all_hold(kThreads);
          std::vector<std::thread> threads;
          for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&] {
              std::vector<void*> blocks;
              for (int k = 0; k < 64; ++k) blocks.push_back(std::malloc(64 << 10));
              all_hold.arrive_and_wait();
              for (void* b : blocks) std::free(b);
            });
          for (auto& t : threads) t.join();
        }
        const int pools = allocator_pools();
        std::fprintf(stderr, "%d pools\n", pools);
        std::exit(pools >= 1 && pools <= kAllocatorPools ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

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
