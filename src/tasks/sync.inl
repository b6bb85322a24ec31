#pragma once
// Template bodies of tasks/sync.hpp.

namespace quarn {

template <class Pred>
bool Wakeup::wait_for(std::chrono::milliseconds timeout, Pred ready) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!ready()) {
    if (!wait_until(deadline)) return ready();
  }
  return true;
}

template <class Pred>
void Wakeup::wait(Pred ready) {
  while (!ready()) wait();
}

// --- Watch ---

template <class T>
Watch<T>::SenderSide::~SenderSide() {
  std::lock_guard lock(s->m);
  s->sender_alive = false;
  s->cv.notify_all();
  s->wakers.notify_all();
}

template <class T>
Watch<T>::ReceiverSide::~ReceiverSide() {
  std::lock_guard lock(s->m);
  s->receiver_alive = false;
}

template <class T>
std::pair<typename Watch<T>::Sender, typename Watch<T>::Receiver> Watch<T>::channel(T initial) {
  auto shared = std::make_shared<Shared>(std::move(initial));
  Sender tx;
  tx.side_ = std::make_shared<SenderSide>(shared);
  Receiver rx;
  rx.side_ = std::make_shared<ReceiverSide>(shared);
  return {std::move(tx), std::move(rx)};
}

template <class T>
bool Watch<T>::Sender::send(T value) const {
  if (!side_) return false;
  Shared& s = *side_->s;
  std::lock_guard lock(s.m);
  s.value = std::move(value);
  ++s.version;
  s.cv.notify_all();
  s.wakers.notify_all();
  return s.receiver_alive;
}

template <class T>
bool Watch<T>::Sender::receiver_alive() const {
  if (!side_) return false;
  std::lock_guard lock(side_->s->m);
  return side_->s->receiver_alive;
}

template <class T>
T Watch<T>::Receiver::current() const {
  std::lock_guard lock(side_->s->m);
  return side_->s->value;
}

template <class T>
bool Watch<T>::Receiver::has_changed() const {
  std::lock_guard lock(side_->s->m);
  return side_->s->version != seen_;
}

template <class T>
void Watch<T>::Receiver::mark_seen() {
  std::lock_guard lock(side_->s->m);
  seen_ = side_->s->version;
}

template <class T>
WatchEvent Watch<T>::Receiver::changed() {
  Shared& s = *side_->s;
  std::unique_lock lock(s.m);
  s.cv.wait(lock, [&] { return s.version != seen_ || !s.sender_alive; });
  if (s.version == seen_) return WatchEvent::Closed;
  seen_ = s.version;
  return WatchEvent::Changed;
}

template <class T>
WatchEvent Watch<T>::Receiver::changed_for(std::chrono::milliseconds timeout) {
  Shared& s = *side_->s;
  std::unique_lock lock(s.m);
  if (!s.cv.wait_for(lock, timeout, [&] { return s.version != seen_ || !s.sender_alive; }))
    return WatchEvent::TimedOut;
  if (s.version == seen_) return WatchEvent::Closed;
  seen_ = s.version;
  return WatchEvent::Changed;
}

template <class T>
bool Watch<T>::Receiver::sender_alive() const {
  std::lock_guard lock(side_->s->m);
  return side_->s->sender_alive;
}

template <class T>
void Watch<T>::Receiver::attach(const std::shared_ptr<detail::WakeState>& w) {
  std::lock_guard lock(side_->s->m);
  side_->s->wakers.add(w);
}

// --- Channel ---

template <class T>
void Channel<T>::send(T value) {
  std::lock_guard lock(m_);
  if (closed_) return;
  items_.push_back(std::move(value));
  cv_.notify_one();
  wakers_.notify_all();
}

template <class T>
std::optional<T> Channel<T>::recv() {
  std::unique_lock lock(m_);
  cv_.wait(lock, [&] { return !items_.empty() || closed_; });
  if (items_.empty()) return std::nullopt;
  T v = std::move(items_.front());
  items_.pop_front();
  return v;
}

template <class T>
std::optional<T> Channel<T>::try_recv() {
  std::lock_guard lock(m_);
  if (items_.empty()) return std::nullopt;
  T v = std::move(items_.front());
  items_.pop_front();
  return v;
}

template <class T>
std::optional<T> Channel<T>::recv_for(std::chrono::milliseconds timeout) {
  std::unique_lock lock(m_);
  cv_.wait_for(lock, timeout, [&] { return !items_.empty() || closed_; });
  if (items_.empty()) return std::nullopt;
  T v = std::move(items_.front());
  items_.pop_front();
  return v;
}

template <class T>
void Channel<T>::close() {
  std::lock_guard lock(m_);
  closed_ = true;
  cv_.notify_all();
  wakers_.notify_all();
}

template <class T>
bool Channel<T>::closed() const {
  std::lock_guard lock(m_);
  return closed_;
}

template <class T>
void Channel<T>::attach(const std::shared_ptr<detail::WakeState>& w) {
  std::lock_guard lock(m_);
  wakers_.add(w);
}

}  // namespace quarn
