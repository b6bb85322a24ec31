#pragma once
// How much a folder tree takes on the disk, as the storage figures and the
// importer's scan count it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "platform/dir_listing.hpp"

namespace quarn {

// The sum, in bytes, of the sizes of everything below `folder`: a file adds
// its size as it claims it, a link its own size (the length of its target
// text) without its target ever being visited, a folder what lies below it.
// A folder that can't be listed (missing, not a folder, no access) adds 0, an
// entry that can't be looked at is left out, so this never fails. A folder
// reached a second time (a bind mount of one of its parents) is not walked
// again; a file with two hard links counts twice. Blocks on the disk; any
// thread.
std::uint64_t dir_size(const std::filesystem::path& folder);

// How the walk lists a folder; nullopt when it can't be listed. `links` is
// Follow for the folder dir_size was given and NoFollow below it.
using DirLister =
    std::function<std::optional<DirListing>(const std::filesystem::path& folder, Links links)>;

// dir_size over what `list` tells, for walks over trees that aren't on a disk.
std::uint64_t dir_size_with(const std::filesystem::path& folder, const DirLister& list);

}  // namespace quarn
