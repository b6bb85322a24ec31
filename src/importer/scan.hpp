#pragma once
// Finding other launchers' instances: the automatic scan of the places
// where the supported launchers keep their data, or the scan of one folder
// the player picked, each record becoming a row for the import dialog.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "importer/found_instance.hpp"
#include "instances/record.hpp"
#include "util/error.hpp"

namespace quarn {

struct Folders;

// The blocking worker of find_external_instances: the own instances once,
// then the automatic scan (no folder) or the picked one, rows built and
// sorted. The automatic scan never fails; a picked folder where nothing is
// found fails with the player's message. Writes nothing but what
// scan_instances mends in Quarn's own records. Blocks on the disk; a
// blocking-pool thread.
Result<std::vector<ExternalInstance>> scan_external_instances(
    const Folders& folders, const std::optional<std::string>& folder);

// What the automatic scan finds, in root order: every root of
// launcher_roots() but one whose real path an earlier root has.
std::vector<FoundInstance> scan_launcher_roots();
// What the picked-folder scan finds in `folder`: the folder itself, a
// MultiMC-family launcher folder, a Modrinth App data folder, a launcher's
// instances, Instances or profiles folder, else each sub-folder.
std::vector<FoundInstance> scan_picked_folder(const std::filesystem::path& folder);

// The entries of `folder` that are folders (links followed), in listing
// order; empty when it can't be listed.
std::vector<std::filesystem::path> list_subfolders(const std::filesystem::path& folder);

// The row of one record: its counts and size from its game folder through
// the import's filter, and the own instance imported from its path.
ExternalInstance external_row(const FoundInstance& found, const std::vector<Instance>& own);

// By source as bytes, then by Unicode lower-cased name as bytes; equal rows
// keep their order.
void sort_external_instances(std::vector<ExternalInstance>& rows);

}  // namespace quarn
