#pragma once
// The shell with a window, as the run step drives it: make the main window,
// route the page's messages, load the start page, run the event loop.

#include <functional>
#include <memory>
#include <string>

#include "platform/shell.hpp"
#include "ui/app_config.hpp"

namespace quarn {

// One message from a page with the function that answers it. The answer may
// be given later and from any thread; it is delivered on the main thread.
using PageMessageHandler =
    std::function<void(std::string message, std::function<void(std::string)> answer)>;

class WindowShell : public Shell {
 public:
  // Creates the window "main" from the configuration, without its page.
  virtual Status create_main_window(const AppConfig& config) = 0;
  virtual void set_message_handler(PageMessageHandler handler) = 0;
  // Fills the window with the web view and its start page.
  virtual void load_start_page() = 0;
  // Runs the event loop until the last window has closed; returns the exit
  // status.
  virtual int run_event_loop() = 0;
};

// Builds the shell from the command line (which it may change, as GTK does).
using ShellFactory = std::function<Result<std::shared_ptr<WindowShell>>(int& argc, char**& argv)>;

}  // namespace quarn
