// quarn: the launcher's window.

#include "lib/run.hpp"
#include "lib/web_assets.hpp"
#include "platform/linux/gtk/gtk_shell.hpp"

int main(int argc, char** argv) {
  quarn::run(argc, argv, quarn::embedded_web_assets(), quarn::make_gtk_shell);
}
