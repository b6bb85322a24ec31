#pragma once
// The core services the subsystems' work runs on: the folders and the
// settings, the outside services, the runtime and the shell, the task
// registry, and the claims on files being downloaded. A view of the application's own, like its
// parts; a subsystem state or seam is never in it, so a function given a Core reaches no other
// subsystem through it.

#include "net/services.hpp"
#include "state/folders.hpp"
#include "tasks/app_handle.hpp"
#include "tasks/task.hpp"
#include "util/keyed_locks.hpp"

namespace quarn {

// The folders and the settings with the outside services, and no runtime or
// task registry: what a function that only fetches documents and keeps them
// in the data folder uses. A Core is one.
struct Fetching : Folders, Services {};

struct Core : Fetching {
  const AppHandle& app_handle;
  TaskRegistry& task_registry;
  const std::shared_ptr<KeyedLocks>& download_claims;
};

}  // namespace quarn
