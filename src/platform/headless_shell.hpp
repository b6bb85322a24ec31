#pragma once
// A shell without a window: records what the program asked of it, and hands
// events to a sink (the command-line runner prints them).

#include <filesystem>
#include <functional>
#include <mutex>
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
  Status open_path(const std::filesystem::path& path) override;
  Status open_url(std::string_view url) override;
  Status reveal_path(const std::filesystem::path& path) override;
  std::string app_version() const override;
  // No event loop: runs `fn` at once on the calling thread.
  void run_on_main(std::function<void()> fn) override { fn(); }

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
  std::vector<Event> events_;
  std::vector<std::filesystem::path> granted_;
  std::vector<std::string> window_ops_;
  std::vector<std::string> opened_;
};

}  // namespace quarn
