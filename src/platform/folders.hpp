#pragma once
// Folders made and taken away, and single names removed from a folder. A
// failure is Io with the system's words ("File error: Permission denied (os
// error 13)"). Each call blocks on the disk; any thread.

#include <filesystem>
#include <functional>

#include "util/error.hpp"

namespace quarn {

// Makes `dir` and every missing folder above it (rwxr-xr-x less the umask). A
// folder already there, or a link to one, is no failure; a file in the way
// is ("Not a directory").
Status make_dirs(const std::filesystem::path& dir);

// Called by a removal with each folder's path just before it goes into it:
// the tests' way to put a link in a folder's place while it is removed.
using BeforeEnteringFolder = std::function<void(const std::filesystem::path& folder)>;

// Removes `path` and, for a folder, everything below it, depth first. Each
// name is looked at and removed relative to the open folder that holds it,
// and each folder is opened without following a link, so a link is removed
// as a link (nothing it names is entered or removed), even one put in a
// folder's place during the removal. Nothing at `path` is no failure; on a
// failure part way the removal goes on, what could not be removed stays, and
// the first failure is returned.
Status remove_tree(const std::filesystem::path& path, const BeforeEnteringFolder& hook = {});

// Removes one file, link or empty folder; false when nothing was there. A
// folder that still holds something stays ("Directory not empty").
Result<bool> remove_entry(const std::filesystem::path& path);

// Removes the folder at `path` only while it is empty; a link, a file or a
// folder that holds something stays, and so fails.
Status remove_empty_dir(const std::filesystem::path& path);

}  // namespace quarn
