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
#include "util/event.hpp"
#include "util/json.hpp"

namespace quarn {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

struct FileDialogOptions {
  std::optional<std::string> title;
  std::optional<std::filesystem::path> default_path;
  std::vector<FileFilter> filters;
  bool multiple = false;   // open only
  bool directory = false;  // open only: pick folders
};

using DialogDone = std::function<void(std::optional<std::vector<std::filesystem::path>>)>;

class Shell {
 public:
  virtual ~Shell() = default;

  // Sends one event with its JSON payload text to every page of the web UI;
  // the program's code sends its events through emit() below.
  virtual Status emit(std::string_view event, std::string_view payload_json) = 0;

  // Grants the asset protocol recursive read access below `dir`.
  virtual Status allow_asset_dir(const std::filesystem::path& dir) = 0;

  // The main window ("main"): each returns an error when there is none.
  virtual Status show_window() = 0;
  virtual Status unminimize_window() = 0;
  virtual Status focus_window() = 0;
  virtual Status minimize_window() = 0;
  virtual Status hide_window() = 0;
  virtual Status toggle_maximize_window() = 0;
  virtual Status close_window() = 0;
  // Starts moving the window with the pointer (a press on a drag region).
  virtual Status start_dragging_window() = 0;
  virtual Result<bool> is_window_maximized() = 0;
  virtual Result<bool> is_window_minimized() = 0;
  virtual Result<bool> is_window_focused() = 0;

  // The web view's zoom factor (1 = 100 %).
  virtual Status set_zoom(double factor) = 0;

  // Native file dialogs. `done` runs once on the main thread with the chosen
  // paths, or nullopt when the user cancelled.
  virtual void open_file_dialog(const FileDialogOptions& options, DialogDone done) = 0;
  virtual void save_file_dialog(const FileDialogOptions& options, DialogDone done) = 0;

  // The desktop's default handlers.
  virtual Status open_path(const std::filesystem::path& path) = 0;
  virtual Status open_url(std::string_view url) = 0;
  virtual Status reveal_path(const std::filesystem::path& path) = 0;

  virtual std::string app_version() const = 0;

  // Runs `fn` on the thread that runs the event loop and the synchronous
  // commands.
  virtual void run_on_main(std::function<void()> fn) = 0;
};

// Sends `event` with its payload, written as json::write_as writes it.
template <class Payload>
Status emit(Shell& shell, const Event<Payload>& event, const Payload& payload) {
  return shell.emit(event.name, json::text_of(payload));
}

}  // namespace quarn
