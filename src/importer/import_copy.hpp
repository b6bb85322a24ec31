#pragma once
// Copying a found instance's game files into a new instance's game folder:
// every file the copy filter admits, listed first and then copied one by one
// under the import's task, which counts files and bytes and can cancel.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "importer/found_instance.hpp"
#include "platform/dir_listing.hpp"
#include "tasks/task.hpp"
#include "util/error.hpp"

namespace quarn {

// Whether a top-level entry of the source belongs to the copy: never the
// game's logs, natives and crash reports nor the official launcher's own
// files (in any ASCII case), then as `filter` says.
bool import_admits(const CopyFilter& filter, std::string_view name);

struct ImportFile {
  std::filesystem::path path;  // in the source
  std::uint64_t size = 0;      // as its folder lists it
};

// Appends the regular files below `current` (the source `root` itself, or
// a folder under it) in listing order, depth first: top-level entries pass
// import_admits, links are neither followed nor copied, FIFOs, sockets and
// devices are left out, a world's session.lock is skipped at any depth and a
// folder already listed (a bind mount of a parent) is not listed again. Io
// when a folder can't be listed. Blocks on the disk.
Status collect_import_files(const std::filesystem::path& root, const std::filesystem::path& current,
                            const CopyFilter& filter, std::vector<ImportFile>& files);

// How the listing lists one folder (list_dir on the disk).
using ImportLister =
    std::function<Result<DirListing>(const std::filesystem::path& folder, Links links)>;
// collect_import_files over what `list` tells, for trees that aren't on a
// disk.
Status collect_import_files_with(const std::filesystem::path& root,
                                 const std::filesystem::path& current, const CopyFilter& filter,
                                 std::vector<ImportFile>& files, const ImportLister& list);

// What tests and the test-hooks build can do to a copy.
struct ImportCopyHooks {
  // Waited before each file: a cancel or a change can land between files.
  std::chrono::milliseconds pause_per_file{0};
  // Run before each file with its path in the source.
  std::function<void(const std::filesystem::path& file)> before_file;
};

// Lists ("Scanning files"), then copies ("Copying mods, settings and
// worlds") every file into `target`, replacing what is there, and counts
// each on `task`. Each file is opened from `source` name by name without
// following a link, so a file or folder on its way that became a link (or
// anything but a regular file) since the listing stops the copy instead of
// being read through. Stops at the first failure ("Couldn't copy {relative
// path}: {reason}"), or with Cancelled when the task's cancel flag is set
// before a file; what was copied stays for the caller to remove. Runs on
// the calling (blocking) thread.
Status import_copy_worker(const std::filesystem::path& source, const std::filesystem::path& target,
                          const CopyFilter& filter, const TaskHandle& task,
                          const ImportCopyHooks& hooks = {});

}  // namespace quarn
