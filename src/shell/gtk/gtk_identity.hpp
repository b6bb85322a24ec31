#pragma once
// What the desktop knows the program by: its name, which is the window's
// class (the desktop entry's StartupWMClass) and the Wayland application id,
// and the icon every window of the program shows. Main thread only.

namespace quarn::gtk {

// Call before GTK starts, which reads the name.
void name_the_program();

// Call once GTK runs, before the first window: the window class, and the
// icon theme's icon "app.quarn.launcher" as every window's icon. The build's
// own PNGs are added to the theme, so a copy that isn't installed shows its
// icon too.
void set_class_and_icon();

}  // namespace quarn::gtk
