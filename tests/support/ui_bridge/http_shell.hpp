#pragma once
// The shell of the loopback UI bridge: a page in an ordinary browser stands in
// for the window. It is the headless shell (window operations and opened
// links recorded, dialogs cancelled) with two things of the window's: the
// events wait in order for the page's event streams, and the synchronous
// work runs on one thread of its own, as on the window's main thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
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

  // The events sent so far, each as the JSON text {"event":…,"payload":…}.
  std::size_t event_count() const;
  // Waits up to `wait` for the event at `index`; nullopt when none came or the
  // shell is closing.
  std::optional<std::string> event_at(std::size_t index, std::chrono::milliseconds wait);

  // Wakes every waiting stream and ends the main thread.
  void close();

 private:
  void append(std::string_view event, std::string_view payload_json);
  void main_loop();
  mutable std::mutex m_;
  std::condition_variable events_cv_;
  std::vector<std::string> events_;
  bool closing_ = false;

  std::mutex queue_m_;
  std::condition_variable queue_cv_;
  std::deque<std::function<void()>> queue_;
  bool queue_closed_ = false;

  AssetScope scope_;
  std::thread main_;
};

}  // namespace quarn::ui_bridge
