#pragma once
// Questions about what is at a path that one look answers, for callers that
// need no more than yes or no. A path that can't be looked at (a folder on
// the way that can't be entered) counts as nothing there; file_info
// (fs.hpp) tells the two apart.

#include <cstdint>
#include <filesystem>

#include "platform/fs.hpp"
#include "util/error.hpp"

namespace quarn {

// True when anything is at `path`: with Links::Follow what a link names
// (so not a dangling link), with Links::NoFollow the name itself.
inline bool exists_at(const std::filesystem::path& path, Links links = Links::Follow) {
  return file_info(path, links).has_value();
}

// True when a folder is at `path`, or (Links::Follow) a link to one.
inline bool is_folder_at(const std::filesystem::path& path, Links links = Links::Follow) {
  auto info = file_info(path, links);
  return info && info->is_directory();
}

// True when a regular file is at `path`, or (Links::Follow) a link to one.
inline bool is_regular_at(const std::filesystem::path& path, Links links = Links::Follow) {
  auto info = file_info(path, links);
  return info && info->is_regular();
}

// The size of the regular file at `path` (a link followed). A folder is Io
// ("Is a directory"), and so is anything else that is not a regular file
// ("Operation not supported"). Blocks on the disk.
Result<std::uint64_t> file_size_of(const std::filesystem::path& path);

}  // namespace quarn
