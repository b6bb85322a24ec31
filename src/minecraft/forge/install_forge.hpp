#pragma once
// Installing one Forge or NeoForge version from its official installer jar:
// the installer is fetched into the cache and read, never run; its libraries
// are laid out, its client processors run, and the loader's version document
// is stored with a marker written last. A version with both in place costs
// two existence checks and one parse.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "minecraft/install/version_json.hpp"
#include "state/core.hpp"
#include "tasks/task.hpp"
#include "util/error.hpp"
#include "util/keyed_locks.hpp"

namespace quarn {

struct ForgeRequest {
  std::string loader;  // "neoforge"; anything else is Forge
  std::string game_version;
  std::string loader_version;
  std::filesystem::path java;        // runs the processors
  std::filesystem::path client_jar;  // the game version's, already downloaded
};

// The checksum a ".sha1" file states: its first word, 40 hex digits in either
// case, given back in lower case; none for anything else.
std::optional<std::string> installer_checksum(std::string_view body);

// "{gv}-forge-{lv}" or "neoforge-{lv}".
std::string forge_version_id(const ForgeRequest& request);

// Installs the version, or takes the short cut when it is complete. Installs
// of one version id wait for each other on `locks`, so its processors never
// run twice at once; the second then finds the first's work done.
Result<VersionJson> install_forge_version(const Core& core, const TaskHandle& task,
                                          const ForgeRequest& request, KeyedLocks& locks);

}  // namespace quarn
