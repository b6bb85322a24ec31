#pragma once
// The process's run step: the single-instance hand-over, the configuration,
// the shell and its window "main", the setup step, the page, the event loop
// and the exit.

#include <cstddef>
#include <functional>

#include "platform/shell.hpp"
#include "shell/window_shell.hpp"
#include "ui/web_assets.hpp"
#include "util/error.hpp"

namespace quarn {

// A second start in the running copy: show, un-minimise and focus "main",
// ignoring what fails.
void on_second_instance(Shell& shell);

// Never returns: the process ends with the event loop's status, 0 after a
// hand-over to the running copy, or 101 after a fatal error.
[[noreturn]] void run(int argc, char** argv, const AssetSet& assets,
                      const ShellFactory& make_shell);

}  // namespace quarn
