#include "shell/gtk/gtk_shell.hpp"

#include <fmt/format.h>

#include <array>
#include <cstring>
#include <future>
#include <string_view>

#include "platform/graphics.hpp"
#include "platform/known_folders.hpp"
#include "shell/gtk/gtk_identity.hpp"
#include "shell/gtk/gtk_window.hpp"
#include "shell/window_fit.hpp"
#include "ui/window_events.hpp"
#include "util/json.hpp"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#undef Status  // Xlib's, which would hide ours
#endif

namespace quarn {

namespace gtk {

namespace {

Error no_window() {
  return Error::shell("the window \"main\" does not exist");
}

// The time stamp the window manager takes a focus request by: without a real
// one, a window manager that prevents focus stealing may refuse it.
guint32 user_time(GtkWidget* widget) {
#ifdef GDK_WINDOWING_X11
  GdkWindow* w = gtk_widget_get_window(widget);
  if (w && GDK_IS_X11_WINDOW(w)) return gdk_x11_get_server_time(w);
#endif
  (void)widget;
  return GDK_CURRENT_TIME;
}

void apply_background(GtkWidget* window, const Rgba& c) {
  GtkCssProvider* css = gtk_css_provider_new();
  const std::string colour = fmt::format("rgba({},{},{},{})", c.r, c.g, c.b, c.a / 255.0);
  // Without a compositor GTK cannot draw the frameless window's edge as a
  // transparent shadow, so it paints it as a solid frame in the theme's own
  // (light) colours. That edge is where the resize drags start, so it keeps
  // its width and takes the window's background instead.
  std::string rule = fmt::format(
      "window {{ background-color: {0}; }}\n"
      "window.solid-csd decoration, window.solid-csd decoration:backdrop {{"
      " background-color: {0}; border-color: {0}; box-shadow: none; }}",
      colour);
  gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

// The monitor a centred window opens on: the one under the pointer, where
// GTK centres it, else the primary one.
GdkMonitor* opening_monitor(GtkWidget* window) {
  GdkDisplay* display = gtk_widget_get_display(window);
  GdkSeat* seat = gdk_display_get_default_seat(display);
  if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) {
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    if (GdkMonitor* under = gdk_display_get_monitor_at_point(display, x, y)) return under;
  }
  if (GdkMonitor* primary = gdk_display_get_primary_monitor(display)) return primary;
  return gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr;
}

// What the window's own edges add to its content on the screen: the solid
// frame GTK draws where no compositor runs. With one, the edges are a
// shadow that the window manager leaves out when it places the window.
Extent visible_edges(GtkWindow* window) {
  GtkWidget* widget = GTK_WIDGET(window);
  gtk_widget_realize(widget);
  if (gdk_screen_is_composited(gtk_widget_get_screen(widget))) return {};
  GdkWindow* outer = gtk_widget_get_window(widget);
  int width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  return {gdk_window_get_width(outer) - width, gdk_window_get_height(outer) - height};
}

// A window larger than the monitor's work area (a laptop screen, a
// panel's share of it) would start with its controls off the screen: it
// starts at the largest size that fits instead. Called before the window
// is first shown, so that it is centred at that size.
void fit_to_monitor(GtkWindow* window, const WindowConfig& w) {
  GdkMonitor* monitor = opening_monitor(GTK_WIDGET(window));
  if (!monitor) return;
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  const Extent size = fit_window_size({w.width, w.height}, {w.min_width, w.min_height},
                                      {area.width, area.height}, visible_edges(window));
  gtk_window_resize(window, size.width, size.height);
}

WebKitWebContext* make_context(const AppConfig& config) {
  // The web view keeps its data (local storage among it) under the app data
  // folder, so it survives restarts.
  std::string data, cache;
  if (auto dir = app_data_dir()) {
    data = (*dir / "webview").string();
    cache = (*dir / "webview" / "cache").string();
  }
  WebKitWebsiteDataManager* manager =
      config.window.private_browsing || data.empty()
          ? webkit_website_data_manager_new_ephemeral()
          : webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                            "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  return context;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* e, gpointer self) {
  static_cast<GtkShell*>(self)->window_state_changed(e->new_window_state);
  return FALSE;
}

gboolean on_configure(GtkWidget*, GdkEventConfigure* e, gpointer self) {
  static_cast<GtkShell*>(self)->size_changed(e->width, e->height);
  return FALSE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer self) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* nav_decision = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(nav_decision);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string_view url = uri ? uri : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_app_url(url)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Nothing else is ever shown inside the window: the bridge must answer
  // only the app's own pages. A link the user follows to the web goes to
  // the desktop's browser instead.
  const bool followed =
      type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  webkit_policy_decision_ignore(decision);
#ifdef QUARN_TEST_HOOKS
  // A refusal shows nothing; the window tests wait for this line instead.
  g_printerr("quarn: refused to show %s\n", uri ? uri : "");
#endif
  if (followed && opens_outside(url)) (void)static_cast<GtkShell*>(self)->open_url(url);
  return TRUE;
}

#ifdef QUARN_TEST_HOOKS
// The numbers of a "major.minor.micro" version; a suffix ("-rc1") is dropped.
constexpr std::array<guint64, 3> version_numbers(std::string_view text) {
  std::array<guint64, 3> parts{};
  std::size_t at = 0;
  for (char c : text) {
    if (c == '.' && ++at == parts.size()) break;
    if (c == '.') continue;
    if (c < '0' || c > '9') break;
    parts[at] = parts[at] * 10 + static_cast<guint64>(c - '0');
  }
  return parts;
}
static_assert(version_numbers("12.3.45-rc1") == std::array<guint64, 3>{12, 3, 45});

// WebDriver drives the window's own view rather than a new one.
WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer self) {
  return static_cast<GtkShell*>(self)->view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Quarn");
  constexpr auto version = version_numbers(QUARN_VERSION);
  webkit_application_info_set_version(info, version[0], version[1], version[2]);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), self);
}
#endif

}  // namespace

GtkShell::GtkShell(bool automation)
    : main_thread_(std::this_thread::get_id()), automation_(automation) {}

void GtkShell::run_on_main(std::function<void()> fn) {
  std::lock_guard lock(queue_lock_);
  queue_.push_back(std::move(fn));
  if (!drain_scheduled_) {
    drain_scheduled_ = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, drain_main_queue, this, nullptr);
  }
}

gboolean GtkShell::drain_main_queue(gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  std::deque<std::function<void()>> jobs;
  {
    std::lock_guard lock(shell->queue_lock_);
    jobs.swap(shell->queue_);
    shell->drain_scheduled_ = false;
  }
  for (auto& job : jobs) job();
  return G_SOURCE_REMOVE;
}

Status GtkShell::emit(std::string_view event, std::string_view payload_json) {
  std::string script = fmt::format("window.__quarnEmit&&window.__quarnEmit({},{})",
                                   json::Writer().value(event).take(), payload_json);
  // Through the one queue, so events reach the page in the order sent.
  run_on_main([this, script = std::move(script)] {
    if (view_)
      webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                          nullptr, nullptr, nullptr, nullptr, nullptr);
  });
  return ok();
}

Status GtkShell::allow_asset_dir(const std::filesystem::path& dir) {
  scope_.allow(dir);
  return ok();
}

Status GtkShell::window_op(void (*op)(GtkShell&)) {
  run_on_main([this, op] {
    if (window_) op(*this);
  });
  return ok();
}

Result<bool> GtkShell::window_query(bool (*query)(GtkShell&)) {
  if (on_main_thread()) {
    if (!window_) return fail(no_window());
    return query(*this);
  }
  auto answer = std::make_shared<std::promise<std::optional<bool>>>();
  auto future = answer->get_future();
  run_on_main([this, query, answer] {
    answer->set_value(window_ ? std::optional<bool>(query(*this)) : std::nullopt);
  });
  if (future.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
    return fail(Error::shell("the window did not answer"));
  auto value = future.get();
  if (!value) return fail(no_window());
  return *value;
}

Status GtkShell::show_window() {
  return window_op([](GtkShell& s) { gtk_widget_show(GTK_WIDGET(s.window_)); });
}

Status GtkShell::unminimize_window() {
  return window_op([](GtkShell& s) { gtk_window_deiconify(s.window_); });
}

Status GtkShell::focus_window() {
  return window_op([](GtkShell& s) {
    gtk_window_present_with_time(s.window_, user_time(GTK_WIDGET(s.window_)));
  });
}

Status GtkShell::minimize_window() {
  return window_op([](GtkShell& s) { gtk_window_iconify(s.window_); });
}

Status GtkShell::hide_window() {
  return window_op([](GtkShell& s) { gtk_widget_hide(GTK_WIDGET(s.window_)); });
}

Status GtkShell::toggle_maximize_window() {
  return window_op([](GtkShell& s) {
    if (gtk_window_is_maximized(s.window_))
      gtk_window_unmaximize(s.window_);
    else
      gtk_window_maximize(s.window_);
  });
}

Status GtkShell::close_window() {
  return window_op([](GtkShell& s) { gtk_window_close(s.window_); });
}

Status GtkShell::start_dragging_window() {
  return window_op([](GtkShell& s) {
    GdkDevice* pointer = gdk_seat_get_pointer(
        gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(s.window_))));
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(s.window_));
    if (!pointer || !gdk_window) return;
    GdkModifierType mask{};
    gdk_window_get_device_position(gdk_window, pointer, nullptr, nullptr, &mask);
    // The press may be over by the time the page's call arrives.
    if (!(mask & GDK_BUTTON1_MASK)) return;
    gint x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(s.window_, 1, x, y, gtk_get_current_event_time());
  });
}

Result<bool> GtkShell::is_window_maximized() {
  return window_query([](GtkShell& s) -> bool { return gtk_window_is_maximized(s.window_); });
}

Result<bool> GtkShell::is_window_minimized() {
  return window_query(
      [](GtkShell& s) { return (s.window_state_ & GDK_WINDOW_STATE_ICONIFIED) != 0; });
}

Result<bool> GtkShell::is_window_focused() {
  return window_query([](GtkShell& s) -> bool { return gtk_window_is_active(s.window_); });
}

Status GtkShell::set_zoom(double factor) {
  run_on_main([this, factor] {
    if (view_) webkit_web_view_set_zoom_level(view_, factor);
  });
  return ok();
}

void GtkShell::open_file_dialog(const FileDialogOptions& options, DialogDone done) {
  run_on_main(
      [this, options, done = std::move(done)] { run_file_dialog(*this, false, options, done); });
}

void GtkShell::save_file_dialog(const FileDialogOptions& options, DialogDone done) {
  run_on_main(
      [this, options, done = std::move(done)] { run_file_dialog(*this, true, options, done); });
}

Status GtkShell::open_path(const std::filesystem::path& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri)
    return fail(Error::shell(fmt::format("cannot open {}: not an absolute path", path.string())));
  std::string text = uri;
  g_free(uri);
  return launch_default(text);
}

Status GtkShell::open_url(std::string_view url) {
  return launch_default(std::string(url));
}

Status GtkShell::reveal_path(const std::filesystem::path& path) {
  return reveal_in_file_manager(path);
}

std::string GtkShell::app_version() const {
  return QUARN_VERSION;
}

bool GtkShell::page_is_ours() const {
  const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  return uri && is_app_url(uri);
}

void GtkShell::window_state_changed(GdkWindowState state) {
  window_state_ = state;
  report_size();
}

void GtkShell::size_changed(int width, int height) {
  width_ = width;
  height_ = height;
  report_size();
}

void GtkShell::report_size() {
  const WindowShape now{width_, height_, (window_state_ & GDK_WINDOW_STATE_MAXIMIZED) != 0,
                        (window_state_ & GDK_WINDOW_STATE_ICONIFIED) != 0};
  if (now == reported_) return;
  reported_ = now;
  const int scale = window_ ? gtk_widget_get_scale_factor(GTK_WIDGET(window_)) : 1;
  (void)quarn::emit(
      *this, kWindowResized,
      WindowSize{now.width * scale, now.height * scale, now.maximized, now.minimized});
}

Status GtkShell::create_main_window(const AppConfig& config) {
  config_ = config;
  for (const auto& dir : config.asset_scope) scope_.allow(dir);

  const WindowConfig& w = config.window;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  window_ = GTK_WINDOW(window);
  gtk_window_set_title(window_, w.title.c_str());
  gtk_window_set_default_size(window_, w.width, w.height);
  gtk_window_set_resizable(window_, w.resizable);
  if (w.centered) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  if (!w.decorations) {
    // A title bar that is never shown makes GTK draw the frame itself:
    // nothing of it shows but the shadow and the resize edges.
    GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_no_show_all(bar, TRUE);
    gtk_window_set_titlebar(window_, bar);
  }
  apply_background(window, w.background);
  fit_to_monitor(window_, w);
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* s = static_cast<GtkShell*>(self);
                     s->window_ = nullptr;
                     s->view_ = nullptr;
                     gtk_main_quit();
                   }),
                   this);
  gtk_widget_show_all(window);
  gtk_window_present(window_);
  return ok();
}

void GtkShell::attach_web_view() {
  // Made only now, after the setup step: the web view's data folder lies in
  // the app data folder, which the setup step creates as the user's own.
  WebKitWebContext* context = make_context(config_);
  register_schemes(*this, context);
#ifdef QUARN_TEST_HOOKS
  if (automation_) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
  }
#endif

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  connect_bridge(*this, content);

  WebKitSettings* settings = webkit_settings_new();
  // A software rasteriser compiles the shaders of an accelerated page for
  // seconds before its first frame, and then composites slower than plain
  // painting: such a machine paints without compositing, and the page hears
  // of it before its first frame, to keep its effects to what that carries.
  if (!gpu_rendering_available()) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    WebKitUserScript* mark =
        webkit_user_script_new("document.documentElement.dataset.render = 'software';",
                               WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, mark);
    webkit_user_script_unref(mark);
  }
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, config_.window.devtools);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

  view_ = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, "settings",
      settings, "is-controlled-by-automation", automation_ ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(context);

  const WindowConfig& w = config_.window;
  GdkRGBA background{w.background.r / 255.0, w.background.g / 255.0, w.background.b / 255.0,
                     w.background.a / 255.0};
  webkit_web_view_set_background_color(view_, &background);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  connect_script_dialogs(*this);
  if (w.file_drop) connect_file_drop(*this);

  gtk_widget_set_size_request(GTK_WIDGET(view_), w.min_width, w.min_height);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
}

void GtkShell::set_message_handler(PageMessageHandler handler) {
  handler_ = std::move(handler);
}

void GtkShell::load_start_page() {
  if (!window_) return;
  if (!view_) attach_web_view();
  webkit_web_view_load_uri(view_, std::string(kAppStartUrl).c_str());
}

int GtkShell::run_event_loop() {
  gtk_main();
  return 0;
}

}  // namespace gtk

Result<std::shared_ptr<WindowShell>> make_gtk_shell(int& argc, char**& argv) {
  bool automation = false;
#ifdef QUARN_TEST_HOOKS
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--automation") == 0) automation = true;
#endif
  gtk::name_the_program();
  if (!gtk_init_check(&argc, &argv))
    return fail(Error::shell("cannot open the display: GTK could not start"));
  gtk::set_class_and_icon();
  return std::make_shared<gtk::GtkShell>(automation);
}

}  // namespace quarn
