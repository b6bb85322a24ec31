// The desktop's default handlers, through GIO: a program is started from its
// desktop entry with an argument list, never through a shell command line.

#include <fmt/format.h>

#include "shell/gtk/gtk_window.hpp"

namespace quarn::gtk {

namespace {

Error from_gerror(GError* error, std::string_view fallback) {
  std::string text = error && error->message ? error->message : std::string(fallback);
  if (error) g_error_free(error);
  return Error::shell(std::move(text));
}

}  // namespace

Status launch_default(const std::string& uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error))
    return fail(from_gerror(error, fmt::format("cannot open {}", uri)));
  return ok();
}

Status reveal_in_file_manager(const std::filesystem::path& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri)
    return fail(Error::shell(fmt::format("cannot reveal {}: not an absolute path", path.string())));
  std::string file_uri = uri;
  g_free(uri);

  // The file manager's own interface selects the file in its folder.
  if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
    const gchar* uris[] = {file_uri.c_str(), nullptr};
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, nullptr);
    g_object_unref(bus);
    if (reply) {
      g_variant_unref(reply);
      return ok();
    }
  }
  // Without one, the folder opens instead.
  gchar* folder = g_filename_to_uri(path.parent_path().c_str(), nullptr, nullptr);
  if (!folder) return fail(Error::shell(fmt::format("cannot reveal {}", path.string())));
  std::string folder_uri = folder;
  g_free(folder);
  return launch_default(folder_uri);
}

}  // namespace quarn::gtk
