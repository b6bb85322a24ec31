#pragma once
// The download manager: brings a list of files into place, several at a time,
// streaming each body into "<name>.part" beside its destination, resuming
// partial files, checking size and SHA-1, retrying with growing pauses, and
// counting progress on the caller's task.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tasks/runtime.hpp"
#include "tasks/task.hpp"
#include "util/error.hpp"
#include "util/keyed_locks.hpp"

namespace quarn {

struct DownloadItem {
  std::string url;
  // Where the file goes, as path text: a check lists thousands of items, and
  // a path object for each cost about as much as looking at the files.
  std::string path;
  std::optional<std::uint64_t> size;
  std::optional<std::string> sha1;  // hex digits, compared regardless of ASCII case
};

class HttpClient;

// What a download runs on: the one HTTP client, the runtime whose blocking
// pool does the file work (checks, writes, digests, moves), how many
// transfers may run at once (at least one), and the program's one set of
// claims on destinations: two downloads of one file at once (two installs
// sharing libraries or a Java runtime) would write the same partial file,
// so the second waits for the first and then looks again.
struct Downloader {
  std::shared_ptr<HttpClient> client;
  std::shared_ptr<Runtime> runtime;
  std::size_t limit = 16;
  std::shared_ptr<KeyedLocks> claims;
};

// Where an item's body waits until it is complete and checked.
std::filesystem::path part_path(const std::filesystem::path& dest);

// The items that must be fetched, in list order: missing files, files of the
// wrong size, and (with `verify`) files whose SHA-1 differs from a given one.
// Blocking; with `verify` the hashing is spread over the cores, and stops
// once `cancel` is set, keeping the files it has not hashed.
std::vector<DownloadItem> files_needing_download(std::vector<DownloadItem> items, bool verify,
                                                 const std::atomic<bool>* cancel = nullptr);

// Brings every item's destination into place. The calling thread only
// receives; each file's work (its folder, opening, writing in large blocks,
// closing, its digest, the move into place) runs in order on the runtime's
// blocking pool, and a transfer whose file is behind pauses until the disk
// has caught up. Against an HTTP/2 server the transfers share one
// connection, the one the client's single requests to it left open. The
// first item that fails for good (five attempts) ends the call with its
// error, and a cancelled task with Error::Cancelled within kCancelCheck of
// the cancel, whatever the transfers are doing; other downloads in flight
// are then dropped, leaving their partial files, with every byte received
// and counted, for a later call to resume. Counts filesTotal, bytesTotal,
// filesDone and bytesDone on `task` (bytesDone as the bytes reach the
// file), and nothing else of it. Blocks the calling thread until its file
// work is done, whatever the outcome.
Status download_files(const Downloader& with, const TaskHandle& task,
                      std::vector<DownloadItem> items, bool verify);

}  // namespace quarn
