#pragma once

#include <memory>
#include <string_view>

#include "platform/shell.hpp"
#include "tasks/runtime.hpp"

namespace quarn {

// The running application as the program's code reaches it: the shell that
// shows the UI and the runtime that runs the work. Copies share both.
struct AppHandle {
  std::shared_ptr<Shell> shell;
  std::shared_ptr<Runtime> runtime;

  template <class Payload>
  Status emit(const Event<Payload>& event, const Payload& payload) const {
    if (!shell) return fail(Error::shell("no shell"));
    return quarn::emit(*shell, event, payload);
  }
};

}  // namespace quarn
