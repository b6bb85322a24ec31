#include "tasks/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>

#include "support/wait_until.hpp"
#include "tasks/sync.hpp"

namespace quarn {
namespace {

using namespace std::chrono_literals;

// A gate that jobs wait at until `n` of them have arrived (or a generous
// limit passes, so a pool that fails to grow fails the test instead of
// hanging it), then stay `linger` longer with the gate open.
struct Gathering {
  std::mutex m;
  std::condition_variable cv;
  int inside = 0;
  int max_inside = 0;
  int arrived = 0;
  bool arrive_and_wait(int n, std::chrono::milliseconds linger = 0ms) {
    std::unique_lock lock(m);
    ++arrived;
    max_inside = std::max(max_inside, ++inside);
    cv.notify_all();
    const bool met = cv.wait_for(lock, testing::kPatience, [&] { return arrived >= n; });
    if (linger > 0ms) cv.wait_for(lock, linger, [] { return false; });
    --inside;
    return met;
  }
};

TEST(Runtime, WorkerPoolGrowsWhileEveryWorkerBlocks) {
  Runtime rt;
  Gathering g;
  std::atomic<int> met{0};
  for (int i = 0; i < 20; ++i)
    rt.spawn([&] {
      if (g.arrive_and_wait(20)) ++met;
    });
  rt.wait_idle();
  EXPECT_EQ(met.load(), 20);
  EXPECT_EQ(rt.pending(), 0u);
}

TEST(Runtime, BlockingPoolIsBounded) {
  Runtime rt(2);
  Gathering g;
  // The first two meet however late the second thread starts; every job then
  // stays a moment, time for a third to come in were the pool not bounded.
  for (int i = 0; i < 6; ++i) rt.spawn_blocking([&] { g.arrive_and_wait(2, 50ms); });
  rt.wait_idle();
  EXPECT_EQ(g.max_inside, 2);
  EXPECT_EQ(g.arrived, 6);
}

TEST(Runtime, ThrowingJobIsReportedAndLaterJobsStillRun) {
  Runtime rt;
  ::testing::internal::CaptureStderr();
  rt.spawn([] { throw std::runtime_error("worker broke"); });
  rt.spawn_blocking([] { throw 42; });
  rt.wait_idle();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("worker broke"), std::string::npos) << err;

  std::atomic<bool> ran{false};
  rt.spawn([&] { ran = true; });
  rt.wait_idle();
  EXPECT_TRUE(ran);
}

TEST(Runtime, RunBlockingReturnsValuesAndTurnsThrowsIntoErrors) {
  Runtime rt;
  auto v = rt.run_blocking([] { return 6 * 7; });
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(*v, 42);

  int side = 0;
  auto done = rt.run_blocking([&] { side = 1; });
  EXPECT_TRUE(done.has_value());
  EXPECT_EQ(side, 1);

  auto failed = rt.run_blocking([]() -> int { throw std::runtime_error("disk on fire"); });
  ASSERT_FALSE(failed.has_value());
  EXPECT_TRUE(failed.error().is(ErrorKind::Msg));
  EXPECT_EQ(failed.error().display(), "blocking job failed: disk on fire");
}

// Each callback runs on a worker of its own, so the order they are seen in
// is the scheduler's; what the timers promise is each one's due time.
TEST(Runtime, TimersFireByTheirDueTimesAndCancelledOnesNever) {
  Runtime rt;
  Channel<std::pair<int, std::chrono::steady_clock::duration>> fired;
  const auto start = std::chrono::steady_clock::now();
  auto fire = [&](int n) {
    return [&, n] { fired.send({n, std::chrono::steady_clock::now() - start}); };
  };
  // Due long after the test: the timers behind it are not held up by it.
  TimerHandle late = rt.after(1h, fire(0));
  rt.after(80ms, fire(80));
  rt.after(10ms, fire(10));
  TimerHandle cancelled = rt.after(30ms, fire(30));
  cancelled.cancel();
  rt.after(160ms, fire(160));

  std::set<int> seen;
  for (int i = 0; i < 3; ++i) {
    auto got = fired.recv_for(testing::kPatience);
    ASSERT_TRUE(got.has_value());
    EXPECT_GE(got->second, std::chrono::milliseconds(got->first)) << got->first;
    seen.insert(got->first);
  }
  EXPECT_EQ(seen, (std::set<int>{10, 80, 160}));
  late.cancel();
  rt.wait_idle();
  EXPECT_FALSE(fired.try_recv().has_value());
}

std::size_t threads_of_this_process() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ++n;
  return n;
}

TEST(Runtime, PoolKeepsWorkingAfterIdleThreadsRetire) {
  const std::size_t threads_before = threads_of_this_process();
  Runtime rt(2, 20ms);
  std::atomic<int> runs{0};
  for (int i = 0; i < 4; ++i) {
    rt.spawn([&] { ++runs; });
    rt.spawn_blocking([&] { ++runs; });
  }
  rt.wait_idle();
  ASSERT_TRUE(testing::wait_until([&] { return threads_of_this_process() <= threads_before; }))
      << "idle threads stayed";
  rt.spawn([&] { ++runs; });
  rt.spawn_blocking([&] { ++runs; });
  rt.wait_idle();
  EXPECT_EQ(runs.load(), 10);
}

TEST(Runtime, PendingCountsRunningJobsAndDestructionDoesNotWaitForThem) {
  auto started = std::make_shared<Notifier>();
  auto release = std::make_shared<Notifier>();
  auto finished = std::make_shared<Notifier>();
  auto rt = std::make_unique<Runtime>();
  rt->spawn([started, release, finished] {
    started->notify_one();
    release->wait();
    finished->notify_one();
  });
  ASSERT_TRUE(started->wait_for(testing::kPatience));
  EXPECT_EQ(rt->pending(), 1u);
  rt.reset();  // must return although the job is still blocked
  release->notify_one();
  EXPECT_TRUE(finished->wait_for(testing::kPatience));
}

}  // namespace
}  // namespace quarn
