#include "shell/gtk/gtk_identity.hpp"

#include <gtk/gtk.h>

#include "platform/known_folders.hpp"

// The icon's PNGs, built into the program (packaging/icons.gresource.xml).
extern "C" void quarn_icons_register_resource(void);

namespace quarn::gtk {

void name_the_program() {
  g_set_prgname(kAppIdentifier);
}

void set_class_and_icon() {
  // GTK's own class would be the name with a capital letter, and it takes
  // its own when it starts: windows made from now on have this one.
  gdk_set_program_class(kAppIdentifier);
  quarn_icons_register_resource();
  // The same images as the installed icons, for a copy run where it was built.
  gtk_icon_theme_add_resource_path(gtk_icon_theme_get_default(), "/app/quarn/launcher/icons");
  gtk_window_set_default_icon_name(kAppIdentifier);
}

}  // namespace quarn::gtk
