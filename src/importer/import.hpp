#pragma once
// Importing a found instance: reading its source again, creating the Quarn
// instance with what it carries over, and copying its game files under a
// task of kind "copy".

#include <string>

#include "importer/found_instance.hpp"
#include "importer/reread.hpp"
#include "instances/record.hpp"
#include "state/core.hpp"
#include "util/error.hpp"

namespace quarn {

struct ImporterState;  // importer/importer_state.hpp
struct ManifestCache;  // minecraft/manifest/manifest.hpp
class RunningGames;

// What an import takes: the core services, this run's copy of the version
// manifest (for a source that follows the latest release or snapshot), the
// running games (for the reply's view) and the importer's own state (null in
// a run without it).
struct Importer : Core {
  ManifestCache& manifest_cache;
  const RunningGames& running_games;
  const ImporterState* importer_state;
};

// The command's body: reads the source again, creates the instance (icon
// "grass" for vanilla, else "diamond") with the source's play time, last
// play, memory, JVM arguments, window and `importedFrom`, copies its files,
// selects it and sends settings://changed; gives its view.
// Until the copy is whole the instance is marked unfinished (unlisted); a
// failed or cancelled copy removes its folder again. Once it is whole the
// reply is its view even when the selection can't be stored (the selection
// and the settings then stay as they were, and no event goes). Runs on a
// runtime worker; the re-read, the copy and the removal on the blocking
// pool.
Result<InstanceView> import_external_instance(const Importer& importer, const std::string& path);

}  // namespace quarn
