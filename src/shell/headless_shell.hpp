#pragma once
// A shell without a window: records what the program asked of it, and hands
// events to a sink (the command-line runner prints them); events are recorded
// only when there is no sink.

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell.hpp"

namespace quarn {

class HeadlessShell : public Shell {
 public:
  struct Event {
    std::string name;
    std::string payload;
  };
  using Sink = std::function<void(std::string_view event, std::string_view payload)>;

  HeadlessShell() = default;
  explicit HeadlessShell(Sink sink) : sink_(std::move(sink)) {}

  Status emit(std::string_view event, std::string_view payload_json) override;
  Status allow_asset_dir(const std::filesystem::path& dir) override;
  Status show_window() override { return note("show"); }
  Status unminimize_window() override { return note("unminimize"); }
  Status focus_window() override { return note("focus"); }
  Status minimize_window() override { return note("minimize"); }
  Status hide_window() override { return note("hide"); }
  Status toggle_maximize_window() override { return note("toggle_maximize"); }
  Status close_window() override { return note("close"); }
  Status start_dragging_window() override { return note("start_dragging"); }
  Result<bool> is_window_maximized() override { return false; }
  Result<bool> is_window_minimized() override { return false; }
  Result<bool> is_window_focused() override { return false; }
  Status set_zoom(double factor) override;
  // Dialogs answer at once with what the test set (cancelled by default).
  void open_file_dialog(const FileDialogOptions& options, DialogDone done) override;
  void save_file_dialog(const FileDialogOptions& options, DialogDone done) override;
  void set_dialog_answer(std::optional<std::vector<std::filesystem::path>> answer);
  std::vector<FileDialogOptions> dialogs() const;
  Status open_path(const std::filesystem::path& path) override;
  Status open_url(std::string_view url) override;
  Status reveal_path(const std::filesystem::path& path) override;
  std::string app_version() const override;
  // No event loop: runs `fn` at once on the calling thread.
  void run_on_main(std::function<void()> fn) override { fn(); }

  // Also hands each event to `watcher` as it is emitted, on the emitting
  // thread, before emit returns (a test looks at the disk at that moment).
  void watch(Sink watcher);

  std::vector<Event> events() const;
  std::vector<Event> events_named(std::string_view name) const;
  std::vector<std::filesystem::path> granted() const;
  std::vector<std::string> window_ops() const;
  std::vector<std::string> opened() const;  // "path:/x", "url:https://…", "reveal:/x"
  void clear();

 private:
  Status note(std::string op);
  mutable std::mutex m_;
  Sink sink_;
  Sink watcher_;
  std::vector<Event> events_;
  std::vector<std::filesystem::path> granted_;
  std::vector<std::string> window_ops_;
  std::vector<std::string> opened_;
  std::optional<std::vector<std::filesystem::path>> dialog_answer_;
  std::vector<FileDialogOptions> dialogs_;
};

}  // namespace quarn
