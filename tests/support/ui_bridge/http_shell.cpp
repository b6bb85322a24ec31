/*
 * Keeps every event as JSON text in one growing list, which each stream reads by index at its own
 * pace, and runs posted jobs in order on a single thread. Events and stream positions share one
 * mutex, the job queue has another, so a long job never blocks a reader.
 */
#include "http_shell.hpp"

#include <algorithm>

#include "util/json.hpp"

namespace quarn::ui_bridge {

HttpShell::HttpShell()
    : HeadlessShell(
          [this](std::string_view event, std::string_view payload) { append(event, payload); }),
      main_([this] { main_loop(); }) {}

// The close must come before the join, since the loop leaves its wait for good only once the queue
// is marked closed.
HttpShell::~HttpShell() {
  close();
  if (main_.joinable()) main_.join();
}

void HttpShell::append(std::string_view event, std::string_view payload_json) {
  json::Writer w;
  w.begin_object().member("event", event).key("payload").raw(payload_json).end_object();
  {
    std::lock_guard lock(m_);
    events_.push_back(w.take());
  }
  events_cv_.notify_all();
}

Status HttpShell::allow_asset_dir(const std::filesystem::path& dir) {
  scope_.allow(dir);
  return HeadlessShell::allow_asset_dir(dir);
}

void HttpShell::run_on_main(std::function<void()> fn) {
  {
    std::lock_guard lock(queue_m_);
    if (queue_closed_) return;
    queue_.push_back(std::move(fn));
  }
  queue_cv_.notify_one();
}

void HttpShell::main_loop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(queue_m_);
      queue_cv_.wait(lock, [&] { return queue_closed_ || !queue_.empty(); });
      // Reached with an empty queue only after closing, so jobs queued before the close still run;
      // later ones are dropped in run_on_main.
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job();
  }
}

std::optional<std::string> HttpShell::event_at(std::size_t index, std::chrono::milliseconds wait) {
  std::unique_lock lock(m_);
  events_cv_.wait_for(lock, wait, [&] { return closing_ || index < events_.size(); });
  // Closing wins even when the event exists, so a stream that lags behind gets nullopt too.
  if (closing_ || index >= events_.size()) return std::nullopt;
  return events_[index];
}

HttpShell::Stream HttpShell::open_stream() {
  std::lock_guard lock(m_);
  Stream opened{next_stream_++, events_.size()};
  streams_.emplace(opened.id, opened.next);
  return opened;
}

void HttpShell::stream_wrote(std::uint64_t stream, std::size_t next_index) {
  {
    std::lock_guard lock(m_);
    // A stream already closed is not added back, as its stale position would hold up
    // drain_streams.
    if (auto it = streams_.find(stream); it != streams_.end()) it->second = next_index;
  }
  streams_cv_.notify_all();
}

void HttpShell::close_stream(std::uint64_t stream) {
  {
    std::lock_guard lock(m_);
    streams_.erase(stream);
  }
  streams_cv_.notify_all();
}

void HttpShell::drain_streams(std::chrono::milliseconds limit) {
  std::unique_lock lock(m_);
  // Fixed at the call, so later events don't prolong the wait. With 7 sent, a stream at 6 still
  // owes index 6; with no streams it returns at once.
  const std::size_t sent = events_.size();
  streams_cv_.wait_for(lock, limit, [&] {
    return std::all_of(streams_.begin(), streams_.end(),
                       [&](const auto& s) { return s.second >= sent; });
  });
}

void HttpShell::close() {
  {
    std::lock_guard lock(m_);
    closing_ = true;
  }
  events_cv_.notify_all();
  {
    std::lock_guard lock(queue_m_);
    queue_closed_ = true;
  }
  queue_cv_.notify_all();
}

}  // namespace quarn::ui_bridge
