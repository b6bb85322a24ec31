#pragma once
// MultiMC, PolyMC and Prism Launcher: an instance folder with instance.cfg
// and mmc-pack.json, the game's files in its minecraft or .minecraft folder
// (Prism plays in the first when both are there, MultiMC and PolyMC in the
// second); and the launcher folder whose configuration names where its
// instances lie.

#include <filesystem>
#include <optional>
#include <string_view>

#include "importer/found_instance.hpp"

namespace quarn {

// The instance in `folder`, under the source label given; nothing when the
// folder has neither an instance.cfg with keys nor an mmc-pack.json.
// Components switched off are left out; one that needs LiteLoader reads as
// the loader "liteloader", which can't be imported. The launcher is told by
// its configuration beside the instances folder, else by an instance.cfg
// that QSettings wrote (Prism's), never by the label, so a picked folder and
// the import's re-read choose the game folder the scan did. Blocks on the
// disk.
std::optional<FoundInstance> read_multimc_instance(const std::filesystem::path& folder,
                                                   std::string_view label);

// The launcher's instances folder: InstanceDir of the first of its
// prismlauncher.cfg, polymc.cfg and multimc.cfg that holds any key (an
// absolute path as it is, a relative one under `launcher`), else
// `launcher`/instances. Never fails.
std::filesystem::path multimc_instances_dir(const std::filesystem::path& launcher);

}  // namespace quarn
