#pragma once
// The importer's own part of the application state, made by its install
// step.

#include "importer/import_copy.hpp"

namespace quarn {

struct ImporterState {
  // Nothing in the shipped program: in-process tests set a hook, and the
  // test-hooks build a pause per file (QUARN_TEST_COPY_PAUSE_MS), so that a
  // cancel or a change can land while a copy runs.
  ImportCopyHooks copy_hooks;
};

}  // namespace quarn
