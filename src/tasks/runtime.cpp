#include "tasks/runtime.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <exception>
#include <map>
#include <thread>
#include <utility>

namespace quarn {

// A namespace of its own rather than an anonymous one: Runtime::Impl holds
// these types, and in a batched build a class with members of internal
// linkage outside the main file is one the compiler warns of.
namespace runtime_parts {

using Job = std::function<void()>;
using Clock = std::chrono::steady_clock;

void run_reporting(const Job& job, const char* pool) {
  try {
    job();
  } catch (const std::exception& e) {
    fmt::print(stderr, "quarn: a {} job failed: {}\n", pool, e.what());
  } catch (...) {
    fmt::print(stderr, "quarn: a {} job failed\n", pool);
  }
}

// Jobs accepted by either pool and not yet finished.
struct PendingCount {
  std::mutex m;
  std::condition_variable cv;
  std::size_t n = 0;

  void add() {
    std::lock_guard lock(m);
    ++n;
  }
  void done(std::size_t k = 1) {
    std::lock_guard lock(m);
    n -= k;
    if (n == 0) cv.notify_all();
  }
  std::size_t get() {
    std::lock_guard lock(m);
    return n;
  }
  void wait_zero() {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return n == 0; });
  }
};

// A pool of detached worker threads. A thread is added whenever a job arrives
// and no idle thread is left to take it, up to `max_threads`. Each worker holds
// the pool by shared_ptr, so the pool outlives a runtime whose destructor ran
// while a job was still blocked.
class Pool : public std::enable_shared_from_this<Pool> {
 public:
  Pool(const char* name, std::size_t max_threads, std::chrono::milliseconds idle_timeout,
       std::shared_ptr<PendingCount> pending)
      : name_(name),
        max_threads_(max_threads),
        idle_timeout_(idle_timeout),
        pending_(std::move(pending)) {}

  void submit(Job job) {
    std::unique_lock lock(m_);
    if (stopping_) return;
    pending_->add();
    queue_.push_back(std::move(job));
    if (idle_ >= queue_.size() || threads_ >= max_threads_) {
      cv_.notify_one();
      return;
    }
    try {
      std::thread([self = shared_from_this()] { self->work(); }).detach();
      ++threads_;
    } catch (const std::system_error& e) {
      // The job stays queued for the next worker that frees up.
      fmt::print(stderr, "quarn: could not start a {} thread: {}\n", name_, e.what());
    }
  }

  // Drops the queued jobs and lets idle workers leave; busy ones leave when
  // their job ends.
  void stop() {
    std::deque<Job> dropped;
    {
      std::unique_lock lock(m_);
      stopping_ = true;
      dropped.swap(queue_);
      cv_.notify_all();
      gone_cv_.wait(lock, [&] { return idle_ == 0; });
    }
    const std::size_t n = dropped.size();
    dropped.clear();
    if (n > 0) pending_->done(n);
  }

 private:
  void work() {
    std::unique_lock lock(m_);
    for (;;) {
      if (!queue_.empty()) {
        Job job = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        run_reporting(job, name_);
        // Captured state goes before the job counts as finished, so that
        // wait_idle() returning means the job's references are released.
        job = nullptr;
        pending_->done();
        lock.lock();
        continue;
      }
      if (stopping_) break;
      ++idle_;
      const bool woken =
          cv_.wait_for(lock, idle_timeout_, [&] { return !queue_.empty() || stopping_; });
      --idle_;
      if (stopping_ && idle_ == 0) gone_cv_.notify_all();
      if (!woken) break;
    }
    --threads_;
  }

  const char* name_;
  const std::size_t max_threads_;
  const std::chrono::milliseconds idle_timeout_;
  std::shared_ptr<PendingCount> pending_;
  std::mutex m_;
  std::condition_variable cv_;
  std::condition_variable gone_cv_;
  std::deque<Job> queue_;
  std::size_t threads_ = 0;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

// One detached thread that hands due timers to the worker pool. It runs no
// callback itself, so a slow callback never delays another timer. The thread
// holds the timer state: a dropped callback may hold the last reference to
// the runtime, whose destructor then runs on this very thread.
class Timers : public std::enable_shared_from_this<Timers> {
 public:
  explicit Timers(std::shared_ptr<Pool> workers) : workers_(std::move(workers)) {}

  void add(Clock::time_point at, Job fn, std::shared_ptr<std::atomic<bool>> cancelled) {
    std::lock_guard lock(m_);
    if (stopping_) return;
    if (!started_) {
      std::thread([self = shared_from_this()] { self->loop(); }).detach();
      started_ = true;
    }
    queue_.emplace(std::make_pair(at, seq_++), Entry{std::move(fn), std::move(cancelled)});
    cv_.notify_one();
  }

  void stop() {
    std::map<Key, Entry> dropped;
    std::lock_guard lock(m_);
    stopping_ = true;
    dropped.swap(queue_);
    cv_.notify_one();
  }

 private:
  using Key = std::pair<Clock::time_point, std::uint64_t>;
  struct Entry {
    Job fn;
    std::shared_ptr<std::atomic<bool>> cancelled;
  };

  void loop() {
    std::unique_lock lock(m_);
    while (!stopping_) {
      if (queue_.empty()) {
        cv_.wait(lock);
        continue;
      }
      auto first = queue_.begin();
      if (Clock::now() < first->first.first) {
        cv_.wait_until(lock, first->first.first);
        continue;
      }
      Entry e = std::move(first->second);
      queue_.erase(first);
      lock.unlock();
      if (!e.cancelled->load()) {
        workers_->submit([fn = std::move(e.fn), cancelled = e.cancelled] {
          if (!cancelled->load()) fn();
        });
      }
      e = Entry{};
      lock.lock();
    }
  }

  std::shared_ptr<Pool> workers_;
  std::mutex m_;
  std::condition_variable cv_;
  std::map<Key, Entry> queue_;
  std::uint64_t seq_ = 0;
  bool started_ = false;
  bool stopping_ = false;
};

std::size_t blocking_pool_size(std::size_t requested) {
  if (requested > 0) return requested;
  return std::max<std::size_t>(2, std::thread::hardware_concurrency());
}

}  // namespace runtime_parts

void TimerHandle::cancel() const {
  if (cancelled_) cancelled_->store(true);
}

struct Runtime::Impl {
  std::shared_ptr<runtime_parts::PendingCount> pending =
      std::make_shared<runtime_parts::PendingCount>();
  std::shared_ptr<runtime_parts::Pool> workers;
  std::shared_ptr<runtime_parts::Pool> blocking;
  std::shared_ptr<runtime_parts::Timers> timers;

  Impl(std::size_t blocking_threads, std::chrono::milliseconds idle_timeout)
      : workers(
            std::make_shared<runtime_parts::Pool>("background", SIZE_MAX, idle_timeout, pending)),
        blocking(std::make_shared<runtime_parts::Pool>(
            "blocking", runtime_parts::blocking_pool_size(blocking_threads), idle_timeout,
            pending)),
        timers(std::make_shared<runtime_parts::Timers>(workers)) {}
};

Runtime::Runtime(std::size_t blocking_threads, std::chrono::milliseconds idle_timeout)
    : impl_(std::make_unique<Impl>(blocking_threads, idle_timeout)) {}

Runtime::~Runtime() {
  impl_->timers->stop();
  impl_->workers->stop();
  impl_->blocking->stop();
}

void Runtime::spawn(std::function<void()> job) {
  impl_->workers->submit(std::move(job));
}

void Runtime::spawn_blocking(std::function<void()> job) {
  impl_->blocking->submit(std::move(job));
}

TimerHandle Runtime::after(std::chrono::milliseconds delay, std::function<void()> fn) {
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  impl_->timers->add(runtime_parts::Clock::now() + delay, std::move(fn), cancelled);
  return TimerHandle(cancelled);
}

std::size_t Runtime::pending() const {
  return impl_->pending->get();
}

void Runtime::wait_idle() {
  impl_->pending->wait_zero();
}

}  // namespace quarn
