#pragma once
// Mutual exclusion per key (a folder, an id) among the threads of this
// process: holders of one key take turns, other keys never wait.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace quarn {

class KeyedLocks {
 public:
  class Hold {
   public:
    Hold(Hold&& other) noexcept : owner_(other.owner_), key_(std::move(other.key_)) {
      other.owner_ = nullptr;
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    Hold& operator=(Hold&&) = delete;
    ~Hold() {
      if (owner_) owner_->release(key_);
    }

   private:
    friend class KeyedLocks;
    Hold(KeyedLocks* owner, std::string key) : owner_(owner), key_(std::move(key)) {}
    KeyedLocks* owner_;
    std::string key_;
  };

  // Waits until no one else holds `key`.
  Hold hold(std::string key) {
    std::unique_lock lock(m_);
    freed_.wait(lock, [&] { return !held_.contains(key); });
    held_.insert(key);
    return Hold(this, std::move(key));
  }

  // The key's hold at once, or none while someone else has it: for a loop
  // that has other work to do meanwhile and asks again later.
  std::optional<Hold> try_hold(std::string key) {
    std::lock_guard lock(m_);
    if (!held_.insert(key).second) return std::nullopt;
    return Hold(this, std::move(key));
  }

 private:
  void release(const std::string& key) {
    {
      std::lock_guard lock(m_);
      held_.erase(key);
    }
    freed_.notify_all();
  }
  std::mutex m_;
  std::condition_variable freed_;
  std::set<std::string> held_;
};

}  // namespace quarn
