#pragma once
// The program's asynchronous runtime. Command bodies and background work run
// as plain blocking code on worker threads; "awaiting" is waiting on a thread.
//  - spawn: the worker pool, which grows a thread whenever every worker is
//    busy (so a body may block for as long as it likes) and lets idle threads
//    go after a while;
//  - spawn_blocking / run_blocking: a separate pool for file scans, hashing,
//    archive work and process probes, bounded by the core count;
//  - after: a cancellable one-shot timer on one timer thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

#include "util/error.hpp"

namespace quarn {

class TimerHandle {
 public:
  TimerHandle() = default;
  explicit TimerHandle(std::shared_ptr<std::atomic<bool>> cancelled)
      : cancelled_(std::move(cancelled)) {}
  // The callback will not start after this returns (one already running goes on).
  void cancel() const;

 private:
  std::shared_ptr<std::atomic<bool>> cancelled_;
};

class Runtime {
 public:
  // blocking_threads 0 → hardware concurrency (at least 2). Idle threads of
  // either pool leave after `idle_timeout`.
  explicit Runtime(std::size_t blocking_threads = 0,
                   std::chrono::milliseconds idle_timeout = std::chrono::seconds(10));
  // Stops accepting work, drops queued jobs and timers and lets idle threads
  // go. Jobs still running are left to finish on their own threads; they keep
  // the pools' internals alive, so this never waits for them.
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs `job` on a worker thread, detached. A job that throws is caught and
  // reported on standard error; it never takes the process down.
  void spawn(std::function<void()> job);
  void spawn_blocking(std::function<void()> job);

  // Runs `fn` on the blocking pool and waits for it. A throw inside becomes
  // Error::msg with its description ("blocking job failed: ...").
  template <class F>
  auto run_blocking(F&& fn) -> Result<std::invoke_result_t<F>>;

  // Runs `fn` once on a worker after `delay`, unless cancelled first.
  TimerHandle after(std::chrono::milliseconds delay, std::function<void()> fn);

  // Jobs spawned and not yet finished (worker pool and blocking pool).
  std::size_t pending() const;
  // Waits until pending() is 0. Never call it from a job of this runtime.
  void wait_idle();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

template <class F>
auto Runtime::run_blocking(F&& fn) -> Result<std::invoke_result_t<F>> {
  using R = std::invoke_result_t<F>;
  auto promise = std::make_shared<std::promise<Result<R>>>();
  auto future = promise->get_future();
  spawn_blocking([promise, f = std::forward<F>(fn)]() mutable {
    try {
      if constexpr (std::is_void_v<R>) {
        f();
        promise->set_value(Result<R>{});
      } else {
        promise->set_value(Result<R>(f()));
      }
    } catch (const std::exception& e) {
      promise->set_value(fail(Error::msg(std::string("blocking job failed: ") + e.what())));
    } catch (...) {
      promise->set_value(fail(Error::msg("blocking job failed")));
    }
  });
  try {
    return future.get();
  } catch (const std::future_error&) {
    // The job was dropped unrun: the runtime is shutting down.
    return fail(Error::msg("blocking job failed: the runtime has stopped"));
  }
}

}  // namespace quarn
