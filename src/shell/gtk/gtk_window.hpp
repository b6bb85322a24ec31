#pragma once
// The GTK shell's parts, shared by its source files. Everything here runs on
// the main thread unless it says otherwise.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <mutex>
#include <thread>

#include "shell/window_shell.hpp"
#include "ui/app_config.hpp"
#include "ui/asset_protocol.hpp"

namespace quarn::gtk {

class GtkShell : public WindowShell {
 public:
  explicit GtkShell(bool automation);

  // Shell: callable from any thread.
  Status emit(std::string_view event, std::string_view payload_json) override;
  Status allow_asset_dir(const std::filesystem::path& dir) override;
  Status show_window() override;
  Status unminimize_window() override;
  Status focus_window() override;
  Status minimize_window() override;
  Status hide_window() override;
  Status toggle_maximize_window() override;
  Status close_window() override;
  Status start_dragging_window() override;
  Result<bool> is_window_maximized() override;
  Result<bool> is_window_minimized() override;
  Result<bool> is_window_focused() override;
  Status set_zoom(double factor) override;
  void open_file_dialog(const FileDialogOptions& options, DialogDone done) override;
  void save_file_dialog(const FileDialogOptions& options, DialogDone done) override;
  Status open_path(const std::filesystem::path& path) override;
  Status open_url(std::string_view url) override;
  Status reveal_path(const std::filesystem::path& path) override;
  std::string app_version() const override;
  void run_on_main(std::function<void()> fn) override;

  // WindowShell: main thread.
  Status create_main_window(const AppConfig& config) override;
  void set_message_handler(PageMessageHandler handler) override;
  void load_start_page() override;
  int run_event_loop() override;

  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }
  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  const AssetSet& assets() const { return *config_.assets; }
  const ContentPolicy& policy() const { return config_.policy; }
  const AssetScope& scope() const { return scope_; }
  const PageMessageHandler& message_handler() const { return handler_; }
  bool page_is_ours() const;
  void window_state_changed(GdkWindowState state);
  void size_changed(int width, int height);

 private:
  // Queues a window operation; fails when there is no window.
  Status window_op(void (*op)(GtkShell&));
  Result<bool> window_query(bool (*query)(GtkShell&));
  static gboolean drain_main_queue(gpointer self);
  void report_size();
  void attach_web_view();

  std::thread::id main_thread_;
  bool automation_ = false;
  AppConfig config_;
  AssetScope scope_;
  PageMessageHandler handler_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GdkWindowState window_state_ = GdkWindowState(0);
  int width_ = 0, height_ = 0;
  struct WindowShape {
    int width = -1, height = -1;
    bool maximized = false, minimized = false;
    bool operator==(const WindowShape&) const = default;
  };
  WindowShape reported_;

  std::mutex queue_lock_;
  std::deque<std::function<void()>> queue_;
  bool drain_scheduled_ = false;
};

// gtk_schemes.cpp: the app scheme and the asset protocol.
void register_schemes(GtkShell& shell, WebKitWebContext* context);
// gtk_bridge.cpp: the page's script message handler "ipc".
void connect_bridge(GtkShell& shell, WebKitUserContentManager* content);
// gtk_file_drop.cpp: files dragged onto the web view.
void connect_file_drop(GtkShell& shell);
// gtk_dialogs.cpp: the page's alert and confirm as native dialogs.
void connect_script_dialogs(GtkShell& shell);
void run_file_dialog(GtkShell& shell, bool save, const FileDialogOptions& options, DialogDone done);
// gtk_opener.cpp
Status launch_default(const std::string& uri);
Status reveal_in_file_manager(const std::filesystem::path& path);

}  // namespace quarn::gtk
