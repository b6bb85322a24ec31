#pragma once
// Carrying out a confirmed install plan: every planned file checked, all of
// them fetched by one call of the download manager, the files they replace
// moved to the trash and the new ones recorded in content.json, as one
// background task of kind "content".

#include <memory>

#include "content/install_plan.hpp"
#include "util/event.hpp"

namespace quarn {

struct ContentLocks;
struct Core;

// Runs the plan to its end on the calling thread (a runtime worker), which
// keeps what `core` and `locks` name alive until it returns; blocks
// on the network and the disk. An instance that does not load ends it at
// once with no task, no event and nothing touched. Otherwise a task titled
// "Installing {title}" (one file) or "Installing {n} items" goes through
// "Downloading" (determinate) and "Finishing", and ends done, failed with
// the error's text ("Unsupported content type '{}'", "Refusing unsafe file
// name {}", "Refusing non-HTTPS download for {title}", the download
// manager's or the index write's error) or cancelled; every file is checked
// before the first download. content://changed {"instanceId"} goes out
// before the task's last task://update in every one of those ends. The
// content lock of the instance is held over the trash moves and the index
// update together, and over nothing else.
void install_plan_worker(const Core& core, ContentLocks& locks, InstallPlan plan);
// The same on a runtime worker, which holds `core` (and through it `locks`)
// until it ends; the instance is loaded and the task registered before this
// returns, so a reply sent next names a task already counted.
void start_plan_install(std::shared_ptr<const Core> core, ContentLocks& locks, InstallPlan plan);

// The instance whose content changed.
struct ContentChanged {
  std::string instance_id;
};
void write_node(json::Writer& w, const ContentChanged& v);
std::string ts_node(json::TsSink& ts, std::type_identity<ContentChanged>);
inline constexpr Event<ContentChanged> kContentChanged{"content://changed"};

}  // namespace quarn
