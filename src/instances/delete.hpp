#pragma once

#include <string>

#include "instances/record.hpp"
#include "util/error.hpp"

namespace quarn {

struct Core;
struct Folders;
class RunningGames;

// Removes the instance's folder (never a custom game folder), refusing while
// its game runs or is being started, and stores the settings without it as
// the selected instance, then tells the UI. The settings are stored and
// announced even when nothing in them changed.
Status delete_instance(const Core& core, const RunningGames& running, const std::string& id);

// Copies an instance under a new id and name with fresh play data, under a
// "copy" task; a failed copy leaves nothing behind.
Result<InstanceView> duplicate_instance(const Core& core, const RunningGames& running,
                                        const std::string& id, const std::string& name);
Result<Instance> duplicate_worker(const Folders& folders, const Instance& source,
                                  const std::string& name);

}  // namespace quarn
