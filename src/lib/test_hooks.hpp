#pragma once
// Switches that exist only in the test-hooks build, for the window tests: a
// command that emits events from a worker, an asynchronous echo, and a
// presence clear that never finishes (QUARN_TEST_BLOCK_PRESENCE_CLEAR=1).
// In the shipped build this does nothing.

#include "lib/router.hpp"

namespace quarn {

void install_test_hooks(CommandTable& table);

}  // namespace quarn
