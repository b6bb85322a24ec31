#pragma once
// The window shell: GTK 3 with a WebKitGTK web view.

#include <memory>

#include "shell/window_shell.hpp"

namespace quarn {

// Initialises GTK; fails when there is no display.
Result<std::shared_ptr<WindowShell>> make_gtk_shell(int& argc, char**& argv);

}  // namespace quarn
