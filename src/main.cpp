// quarn: the launcher's window.

#include "shell/run.hpp"
#include "ui/web_assets.hpp"
#include "shell/gtk/gtk_shell.hpp"

int main(int argc, char** argv) {
  quarn::run(argc, argv, quarn::embedded_web_assets(), quarn::make_gtk_shell);
}
