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
  std::filesystem::path path;  // below the source folder
  std::uint64_t size = 0;      // as its folder lists it
};

// Appends the regular files below the open source folder `root` in listing
// order, depth first, each folder reached from `root` by name: top-level
// entries pass import_admits, links are neither followed nor copied, FIFOs,
// sockets and devices are left out, a world's session.lock is skipped at
// any depth and a folder already listed (a bind mount of a parent) is not
// listed again. Io when a folder can't be listed or a folder on the way
// became a link. Blocks on the disk.
Status collect_import_files(const FileHandle& root, const CopyFilter& filter,
                            std::vector<ImportFile>& files);

// How the listing lists one folder, by its path below the source.
using ImportLister = std::function<Result<DirListing>(const std::filesystem::path& relative)>;
// collect_import_files over what `list` tells, for trees that aren't on a
// disk.
Status collect_import_files_with(const CopyFilter& filter, std::vector<ImportFile>& files,
                                 const ImportLister& list);

// Msg "This instance's files need {} MiB, more than the {} MiB free on the
// disk." when `bytes` leave less than the margin modpacks keep
// (kSpareDiskBytes) of `free_bytes`.
Status check_import_fits(std::uint64_t bytes, std::uint64_t free_bytes);

// What tests and the test-hooks build can do to a copy.
struct ImportCopyHooks {
  // Waited before each file: a cancel or a change can land between files.
  std::chrono::milliseconds pause_per_file{0};
  // Run before each file with its path in the source.
  std::function<void(const std::filesystem::path& file)> before_file;
};

// Lists ("Scanning files"), then copies ("Copying mods, settings and
// worlds") every file into `target`, replacing what is there, and counts
// each on `task`. `source` is opened once, before the listing, and every
// folder and file below it is reached from that descriptor name by name
// without following a link, so a file or folder on its way that became a
// link (or anything but a regular file) since the listing stops the copy
// instead of being read through, and the source's own path pointed
// elsewhere changes nothing. Before anything is written the listed sizes
// must fit the target's disk (check_import_fits); a file that grew past its
// listed size stops the copy. Stops at the first failure ("Couldn't copy
// {relative path}: {reason}"), or with Cancelled when the task's cancel flag
// is set before a file; what was copied stays for the caller to remove.
// Runs on the calling (blocking) thread.
Status import_copy_worker(const std::filesystem::path& source, const std::filesystem::path& target,
                          const CopyFilter& filter, const TaskHandle& task,
                          const ImportCopyHooks& hooks = {});

}  // namespace quarn
