#pragma once
// Switches that exist only in the test-hooks build, for the window and
// browser tests: a command that emits events from a worker, a task whose
// last event comes late, an asynchronous echo, (QUARN_TEST_BLOCK_PRESENCE_CLEAR=1) a presence
// connection kept busy for the whole run, so the exit's clear has to give up at its deadline, and
// (QUARN_TEST_COPY_PAUSE_MS=n) a pause of n ms before each file an import copies, so a test can
// cancel or change a copy under way. In the shipped build this does nothing.

#include "commands/router.hpp"

namespace quarn {

void install_test_hooks(AppState& state, CommandTable& table);

}  // namespace quarn
