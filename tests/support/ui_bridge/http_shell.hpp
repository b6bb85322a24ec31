#pragma once
// The shell of the loopback UI bridge: a page in an ordinary browser stands in
// for the window. Events go to every open event stream in the order sent,
// window operations do nothing, dialogs answer "cancelled", and opened paths
// and links are only recorded. Synchronous work runs on one thread of its
// own, as the window's main thread runs it.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lib/asset_protocol.hpp"
#include "platform/shell.hpp"

namespace quarn::ui_bridge {

class HttpShell : public Shell {
 public:
  HttpShell();
  ~HttpShell() override;

  Status emit(std::string_view event, std::string_view payload_json) override;
  Status allow_asset_dir(const std::filesystem::path& dir) override;
  Status show_window() override { return ok(); }
  Status unminimize_window() override { return ok(); }
  Status focus_window() override { return ok(); }
  Status minimize_window() override { return ok(); }
  Status hide_window() override { return ok(); }
  Status toggle_maximize_window() override { return ok(); }
  Status close_window() override { return ok(); }
  Status start_dragging_window() override { return ok(); }
  Result<bool> is_window_maximized() override { return false; }
  Result<bool> is_window_minimized() override { return false; }
  Result<bool> is_window_focused() override { return true; }
  Status set_zoom(double) override { return ok(); }
  void open_file_dialog(const FileDialogOptions&, DialogDone done) override;
  void save_file_dialog(const FileDialogOptions&, DialogDone done) override;
  Status open_path(const std::filesystem::path& path) override;
  Status open_url(std::string_view url) override;
  Status reveal_path(const std::filesystem::path& path) override;
  std::string app_version() const override { return QUARN_VERSION; }
  void run_on_main(std::function<void()> fn) override;

  const AssetScope& scope() const { return scope_; }

  // The events sent so far, each as the JSON text {"event":…,"payload":…}.
  std::size_t event_count() const;
  // Waits up to `wait` for the event at `index`; nullopt when none came or the
  // shell is closing.
  std::optional<std::string> event_at(std::size_t index, std::chrono::milliseconds wait);

  // "path:/x", "url:https://…", "reveal:/x", in the order asked.
  std::vector<std::string> opened() const;

  // Wakes every waiting stream and ends the main thread.
  void close();

 private:
  void main_loop();
  mutable std::mutex m_;
  std::condition_variable events_cv_;
  std::vector<std::string> events_;
  std::vector<std::string> opened_;
  bool closing_ = false;

  std::mutex queue_m_;
  std::condition_variable queue_cv_;
  std::deque<std::function<void()>> queue_;
  bool queue_closed_ = false;

  AssetScope scope_;
  std::thread main_;
};

}  // namespace quarn::ui_bridge
