// Files dragged onto the window reach the page as events with their paths;
// the web view never sees them, so it cannot navigate to a dropped file.

#include "shell/gtk/gtk_window.hpp"
#include "ui/window_events.hpp"

namespace quarn::gtk {

namespace {

struct DropState {
  GtkShell* shell = nullptr;
  GtkTargetList* targets = nullptr;
  bool active = false;     // a file drag is over the view
  bool dropping = false;   // the drop's data is on its way
  bool asked = false;      // the data for "enter" has been asked for
  guint leave_source = 0;  // a pending "leave"
  int x = 0, y = 0;
  std::vector<std::filesystem::path> paths;
};

GdkAtom uri_list() {
  return gdk_atom_intern_static_string("text/uri-list");
}

// Files from another program; a drag that starts inside the page (a link, a
// picture) stays the web view's own.
bool is_file_drag(GtkWidget* widget, GdkDragContext* context, DropState& s) {
  return gtk_drag_get_source_widget(context) == nullptr &&
         gtk_drag_dest_find_target(widget, context, s.targets) != GDK_NONE;
}

void send(DropState& s, const char* type) {
  (void)emit(*s.shell, kFileDropped, file_drop(type, s.paths, s.x, s.y));
}

void reset(DropState& s) {
  s.active = s.dropping = s.asked = false;
  s.paths.clear();
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                   gpointer data) {
  auto& s = *static_cast<DropState*>(data);
  if (!is_file_drag(widget, context, s)) return FALSE;
  if (s.leave_source) {
    g_source_remove(s.leave_source);
    s.leave_source = 0;
  }
  s.x = x;
  s.y = y;
  if (!s.active) {
    s.active = true;
    s.asked = true;
    gtk_drag_get_data(widget, context, uri_list(), time);  // "enter" follows with the paths
  } else if (!s.asked) {
    send(s, "over");
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

void on_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer data) {
  auto& s = *static_cast<DropState*>(data);
  if (!s.active) return;
  g_signal_stop_emission_by_name(widget, "drag-leave");
  // GTK leaves just before it drops: only a leave that no drop follows counts.
  if (!s.leave_source)
    s.leave_source = g_idle_add(
        [](gpointer d) -> gboolean {
          auto& st = *static_cast<DropState*>(d);
          st.leave_source = 0;
          if (st.active && !st.dropping) {
            st.paths.clear();
            send(st, "leave");
            reset(st);
          }
          return G_SOURCE_REMOVE;
        },
        &s);
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                 gpointer data) {
  auto& s = *static_cast<DropState*>(data);
  if (!is_file_drag(widget, context, s)) return FALSE;
  s.active = true;
  s.dropping = true;
  s.x = x;
  s.y = y;
  gtk_drag_get_data(widget, context, uri_list(), time);
  return TRUE;
}

void on_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection,
             guint, guint time, gpointer data) {
  auto& s = *static_cast<DropState*>(data);
  if (!s.active) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  const guchar* raw = gtk_selection_data_get_data(selection);
  const gint length = gtk_selection_data_get_length(selection);
  s.paths = raw && length > 0
                ? paths_of_uri_list(std::string_view(reinterpret_cast<const char*>(raw),
                                                     static_cast<std::size_t>(length)))
                : std::vector<std::filesystem::path>{};
  if (s.dropping) {
    send(s, "drop");
    gtk_drag_finish(context, TRUE, FALSE, time);
    reset(s);
  } else if (s.asked) {
    s.asked = false;
    send(s, "enter");
  }
}

}  // namespace

void connect_file_drop(GtkShell& shell) {
  auto* state = new DropState;  // lives as long as the view
  state->shell = &shell;
  state->targets = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_uri_targets(state->targets, 0);
  GtkWidget* view = GTK_WIDGET(shell.view());
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), state);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), state);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), state);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), state);
}

}  // namespace quarn::gtk
