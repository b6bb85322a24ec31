#include "tasks/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include "tasks/sync.hpp"

namespace quarn {
namespace {

using namespace std::chrono_literals;

// A gate that jobs wait at until `n` of them are inside at once (or a
// deadline passes, so a pool that fails to grow fails the test instead of
// hanging it).
struct Gathering {
  std::mutex m;
  std::condition_variable cv;
  int inside = 0;
  int max_inside = 0;
  int arrived = 0;
  bool arrive_and_wait(int n, std::chrono::milliseconds limit) {
    std::unique_lock lock(m);
    ++arrived;
    max_inside = std::max(max_inside, ++inside);
    cv.notify_all();
    const bool met = cv.wait_for(lock, limit, [&] { return arrived >= n; });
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
      if (g.arrive_and_wait(20, 5s)) ++met;
    });
  rt.wait_idle();
  EXPECT_EQ(met.load(), 20);
  EXPECT_EQ(rt.pending(), 0u);
}

TEST(Runtime, BlockingPoolIsBounded) {
  Runtime rt(2);
  Gathering g;
  for (int i = 0; i < 6; ++i) rt.spawn_blocking([&] { g.arrive_and_wait(3, 50ms); });
  rt.wait_idle();
  EXPECT_EQ(g.max_inside, 2);
  EXPECT_EQ(g.arrived, 6);
}

TEST(Runtime, ThrowingJobIsReportedAndLaterJobsStillRun) {
  Runtime rt;
  testing::internal::CaptureStderr();
  rt.spawn([] { throw std::runtime_error("worker broke"); });
  rt.spawn_blocking([] { throw 42; });
  rt.wait_idle();
  const std::string err = testing::internal::GetCapturedStderr();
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

TEST(Runtime, TimersFireInOrderAndCancelledOnesNever) {
  Runtime rt;
  Channel<int> fired;
  rt.after(80ms, [&] { fired.send(2); });
  rt.after(10ms, [&] { fired.send(1); });
  TimerHandle cancelled = rt.after(30ms, [&] { fired.send(99); });
  cancelled.cancel();
  rt.after(160ms, [&] { fired.send(3); });

  for (int expected : {1, 2, 3}) {
    auto got = fired.recv_for(5s);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, expected);
  }
  rt.wait_idle();
  EXPECT_FALSE(fired.try_recv().has_value());
}

TEST(Runtime, PoolKeepsWorkingAfterIdleThreadsRetire) {
  Runtime rt(2, 20ms);
  std::atomic<int> runs{0};
  for (int i = 0; i < 4; ++i) {
    rt.spawn([&] { ++runs; });
    rt.spawn_blocking([&] { ++runs; });
  }
  rt.wait_idle();
  std::this_thread::sleep_for(100ms);  // every idle thread has left by now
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
  ASSERT_TRUE(started->wait_for(5s));
  EXPECT_EQ(rt->pending(), 1u);
  rt.reset();  // must return although the job is still blocked
  release->notify_one();
  EXPECT_TRUE(finished->wait_for(5s));
}

}  // namespace
}  // namespace quarn
