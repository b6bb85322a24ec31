#pragma once
// What the program needs of the desktop shell that shows the web UI. The real
// one is the GTK/WebKit window; the headless one serves tests and the
// command-line runner.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace quarn {

class Shell {
 public:
  virtual ~Shell() = default;

  // Sends one event with its JSON payload text to every page of the web UI.
  virtual Status emit(std::string_view event, std::string_view payload_json) = 0;

  // Grants the asset protocol recursive read access below `dir`.
  virtual Status allow_asset_dir(const std::filesystem::path& dir) = 0;

  // The main window ("main"): each returns an error when there is none.
  virtual Status show_window() = 0;
  virtual Status unminimize_window() = 0;
  virtual Status focus_window() = 0;
  virtual Status minimize_window() = 0;
  virtual Status hide_window() = 0;

  // The desktop's default handlers.
  virtual Status open_path(const std::filesystem::path& path) = 0;
  virtual Status open_url(std::string_view url) = 0;
  virtual Status reveal_path(const std::filesystem::path& path) = 0;

  virtual std::string app_version() const = 0;

  // Runs `fn` on the thread that runs the event loop and the synchronous
  // commands.
  virtual void run_on_main(std::function<void()> fn) = 0;
};

}  // namespace quarn
