#pragma once
// The shell of the loopback UI bridge: a page in an ordinary browser stands in
// for the window. It is the headless shell (window operations and opened
// links recorded, dialogs cancelled) with two things of the window's: the
// events wait in order for the page's event streams, and the synchronous
// work runs on one thread of its own, as on the window's main thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/headless_shell.hpp"
#include "ui/asset_protocol.hpp"

namespace quarn::ui_bridge {

class HttpShell : public HeadlessShell {
 public:
  HttpShell();
  ~HttpShell() override;

  Status allow_asset_dir(const std::filesystem::path& dir) override;
  void run_on_main(std::function<void()> fn) override;

  const AssetScope& scope() const { return scope_; }

  // Waits up to `wait` for the event at `index`, as the JSON text
  // {"event":…,"payload":…}; nullopt when none came or the shell is closing.
  std::optional<std::string> event_at(std::size_t index, std::chrono::milliseconds wait);

  // The page's event streams, each written by a thread of its own: a stream
  // opens at the events sent from then on, tells each event it has written
  // and closes when its page has gone.
  struct Stream {
    std::uint64_t id = 0;
    std::size_t next = 0;  // the index of the first event it is to write
  };
  Stream open_stream();
  void stream_wrote(std::uint64_t stream, std::size_t next_index);
  void close_stream(std::uint64_t stream);
  // Waits until every open stream has written every event sent so far, or
  // `limit` has passed: an exec ends the streams with the process, and an
  // event still unwritten would never reach its page.
  void drain_streams(std::chrono::milliseconds limit);

  // Wakes every waiting stream and ends the main thread.
  void close();

 private:
  void append(std::string_view event, std::string_view payload_json);
  void main_loop();
  mutable std::mutex m_;
  std::condition_variable events_cv_;
  std::vector<std::string> events_;
  bool closing_ = false;
  std::condition_variable streams_cv_;
  std::map<std::uint64_t, std::size_t> streams_;  // the next event each is to write
  std::uint64_t next_stream_ = 0;

  std::mutex queue_m_;
  std::condition_variable queue_cv_;
  std::deque<std::function<void()>> queue_;
  bool queue_closed_ = false;

  AssetScope scope_;
  std::thread main_;
};

}  // namespace quarn::ui_bridge
