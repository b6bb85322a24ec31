// quarn: the launcher's window.

#include "shell/gtk/gtk_shell.hpp"
#include "shell/run.hpp"
#include "ui/web_assets.hpp"
#include "update/version_note.hpp"

QUARN_VERSION_NOTE(QUARN_VERSION);

// Passes the GTK shell's factory to run; the exit code is 0 once it returns.
int main(int argc, char** argv) {
  quarn::run(argc, argv, quarn::embedded_web_assets(), quarn::make_gtk_shell);
}
