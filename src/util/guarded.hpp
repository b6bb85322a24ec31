#pragma once
// A value with the mutex that guards it, reachable only while the mutex is
// held, so no reader can forget the lock and no lock guards the wrong data.

#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <type_traits>
#include <utility>

namespace quarn {

template <class T, class Mutex = std::mutex>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // Runs `fn(value)` with the lock held and returns what it returns. `fn`
  // must not take this lock again, nor block on what may wait for it.
  template <class Fn>
  decltype(auto) with_locked(Fn&& fn) {
    std::unique_lock lock(mutex_);
    return std::forward<Fn>(fn)(value_);
  }

  // Read-only access; shared with other readers when the mutex allows it.
  template <class Fn>
  decltype(auto) with_locked(Fn&& fn) const {
    if constexpr (std::is_same_v<Mutex, std::shared_mutex>) {
      std::shared_lock lock(mutex_);
      return std::forward<Fn>(fn)(std::as_const(value_));
    } else {
      std::unique_lock lock(mutex_);
      return std::forward<Fn>(fn)(std::as_const(value_));
    }
  }

  // With a timed mutex: runs `fn(value)` when the lock comes before
  // `deadline`; false when it did not.
  template <class Clock, class Duration, class Fn>
  bool try_with_locked_until(const std::chrono::time_point<Clock, Duration>& deadline, Fn&& fn) {
    std::unique_lock lock(mutex_, deadline);
    if (!lock.owns_lock()) return false;
    std::forward<Fn>(fn)(value_);
    return true;
  }

  // A copy of the value, taken under the lock.
  T copy() const {
    return with_locked([](const T& v) { return v; });
  }

  // Replaces the value under the lock; the old one is dropped after it.
  void replace(T value) {
    with_locked([&](T& v) { std::swap(v, value); });
  }

 private:
  mutable Mutex mutex_;
  T value_{};
};

}  // namespace quarn
