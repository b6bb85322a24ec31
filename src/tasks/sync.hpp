#pragma once
// Small synchronisation pieces the subsystems share.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace quarn {

// Wake-one notifier: a wake with nobody waiting is kept as one permit for the
// next wait; several such wakes count once.
class Notifier {
 public:
  void notify_one();
  void wait();
  // True when woken (or a permit was pending), false on time-out.
  bool wait_for(std::chrono::milliseconds timeout);

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool permit_ = false;
};

// One-value change channel. The receiver sees every change of value (at least
// the latest) and the disappearance of the sender.
template <class T>
class Watch {
  struct Shared {
    std::mutex m;
    std::condition_variable cv;
    T value;
    std::uint64_t version = 0;
    bool sender_alive = true;
  };

 public:
  class Sender;
  class Receiver;
  static std::pair<Sender, Receiver> channel(T initial);
};

// Unbounded multi-producer channel.
template <class T>
class Channel {
 public:
  void send(T value);          // never blocks; ignored after close()
  std::optional<T> recv();     // blocks; nullopt once closed and drained
  std::optional<T> try_recv();
  std::optional<T> recv_for(std::chrono::milliseconds timeout);  // nullopt on time-out or closed
  void close();
  bool closed() const;

 private:
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::deque<T> items_;
  bool closed_ = false;
  friend class Wakeup;
};

}  // namespace quarn

#include "tasks/sync.inl"
