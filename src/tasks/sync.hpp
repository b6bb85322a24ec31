#pragma once
// Small synchronisation pieces the subsystems share.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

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

namespace detail {

struct WakeState {
  std::mutex m;
  std::condition_variable cv;
  bool permit = false;
  void notify();
};

// The wake-ups that watch one source. Called with the source's own lock held,
// so a wake-up is never notified in the middle of a change.
class WakeList {
 public:
  void add(std::weak_ptr<WakeState> w);
  void notify_all();

 private:
  std::vector<std::weak_ptr<WakeState>> list_;
};

}  // namespace detail

// Lets one thread wait for whichever comes first of several sources (channels,
// watch receivers, a direct notify) or a time-out. A source's event is kept as
// a permit, so an event between the caller's checks and its wait is not lost.
// Typical loop:
//   Wakeup w; w.watch(commands).watch(stop_rx);
//   while (w.wait_for(timeout, [&] { return commands_ready() || stop_rx.has_changed(); })) ...
// Copies share the same wake-up.
class Wakeup {
 public:
  Wakeup() : state_(std::make_shared<detail::WakeState>()) {}

  // `source` is a Channel<T> or a Watch<T>::Receiver; it wakes this on every
  // item, change or close from now on.
  template <class Source>
  Wakeup& watch(Source& source) {
    source.attach(state_);
    return *this;
  }

  void notify() { state_->notify(); }
  void wait();
  // True when woken, false on time-out.
  bool wait_for(std::chrono::milliseconds timeout);
  bool wait_until(std::chrono::steady_clock::time_point deadline);

  // Waits until `ready()` holds; false when the time ran out first.
  template <class Pred>
  bool wait_for(std::chrono::milliseconds timeout, Pred ready);
  template <class Pred>
  void wait(Pred ready);

 private:
  std::shared_ptr<detail::WakeState> state_;
};

enum class WatchEvent { Changed, Closed, TimedOut };

// One-value change channel. The receiver sees every change of value (at least
// the latest) and the disappearance of the sender. Handles are cheap to copy;
// copies of a sender (or of a receiver) count as one side: the channel closes
// when the last sender copy is gone.
template <class T>
class Watch {
  struct Shared {
    std::mutex m;
    std::condition_variable cv;
    T value;
    std::uint64_t version = 0;
    bool sender_alive = true;
    bool receiver_alive = true;
    detail::WakeList wakers;
    explicit Shared(T v) : value(std::move(v)) {}
  };
  // One per side, shared by that side's handle copies; its destructor is the
  // side's disappearance.
  struct SenderSide {
    explicit SenderSide(std::shared_ptr<Shared> shared) : s(std::move(shared)) {}
    SenderSide(const SenderSide&) = delete;
    SenderSide& operator=(const SenderSide&) = delete;
    ~SenderSide();
    std::shared_ptr<Shared> s;
  };
  struct ReceiverSide {
    explicit ReceiverSide(std::shared_ptr<Shared> shared) : s(std::move(shared)) {}
    ReceiverSide(const ReceiverSide&) = delete;
    ReceiverSide& operator=(const ReceiverSide&) = delete;
    ~ReceiverSide();
    std::shared_ptr<Shared> s;
  };

 public:
  class Sender {
   public:
    Sender() = default;
    // Stores the value as the new version; false when every receiver is gone
    // (the value is stored all the same).
    bool send(T value) const;
    bool receiver_alive() const;

   private:
    friend class Watch;
    std::shared_ptr<SenderSide> side_;
  };

  class Receiver {
   public:
    Receiver() = default;
    T current() const;
    // A version this receiver has not yet seen is waiting.
    bool has_changed() const;
    void mark_seen();
    // Waits for a version not yet seen (and marks it seen), or the sender's
    // disappearance. An unseen version is reported before the close.
    WatchEvent changed();
    WatchEvent changed_for(std::chrono::milliseconds timeout);
    bool sender_alive() const;

   private:
    friend class Watch;
    friend class Wakeup;
    void attach(const std::shared_ptr<detail::WakeState>& w);
    std::shared_ptr<ReceiverSide> side_;
    std::uint64_t seen_ = 0;
  };

  static std::pair<Sender, Receiver> channel(T initial);
};

// Unbounded multi-producer channel.
template <class T>
class Channel {
 public:
  void send(T value);       // never blocks; ignored after close()
  std::optional<T> recv();  // blocks; nullopt once closed and drained
  std::optional<T> try_recv();
  std::optional<T> recv_for(std::chrono::milliseconds timeout);  // nullopt on time-out or closed
  void close();
  bool closed() const;

 private:
  friend class Wakeup;
  void attach(const std::shared_ptr<detail::WakeState>& w);
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::deque<T> items_;
  bool closed_ = false;
  detail::WakeList wakers_;
};

}  // namespace quarn

#include "tasks/sync.inl"
