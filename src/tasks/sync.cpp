/*
 * Parks threads on a condition variable until a permit flag is set under the same mutex; the wait
 * that sees the flag clears it. A source's list holds its watchers weakly, so it never keeps a
 * wake-up's state alive, and expired entries are swept on each add and notify.
 */
#include "tasks/sync.hpp"

#include <algorithm>

namespace quarn {

void Notifier::notify_one() {
  std::lock_guard lock(m_);
  permit_ = true;
  cv_.notify_one();
}

void Notifier::wait() {
  std::unique_lock lock(m_);
  cv_.wait(lock, [&] { return permit_; });
  permit_ = false;
}

bool Notifier::wait_for(std::chrono::milliseconds timeout) {
  std::unique_lock lock(m_);
  if (!cv_.wait_for(lock, timeout, [&] { return permit_; })) return false;
  permit_ = false;
  return true;
}

namespace detail {

void WakeState::notify() {
  std::lock_guard lock(m);
  permit = true;
  // Wakes every waiter, but the first to take the mutex uses up the permit.
  cv.notify_all();
}

void WakeList::add(std::weak_ptr<WakeState> w) {
  std::erase_if(list_, [](const auto& x) { return x.expired(); });
  list_.push_back(std::move(w));
}

void WakeList::notify_all() {
  std::erase_if(list_, [](const auto& x) { return x.expired(); });
  // lock() may still give null here, as a watcher can go after the sweep.
  for (const auto& weak : list_)
    if (auto w = weak.lock()) w->notify();
}

}  // namespace detail

void Wakeup::wait() {
  std::unique_lock lock(state_->m);
  state_->cv.wait(lock, [&] { return state_->permit; });
  state_->permit = false;
}

bool Wakeup::wait_for(std::chrono::milliseconds timeout) {
  return wait_until(std::chrono::steady_clock::now() + timeout);
}

bool Wakeup::wait_until(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(state_->m);
  if (!state_->cv.wait_until(lock, deadline, [&] { return state_->permit; })) return false;
  state_->permit = false;
  return true;
}

}  // namespace quarn
