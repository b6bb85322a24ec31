#pragma once
// Telling whether a file was left alone. A rewrite through a temporary and a
// rename gives the path a new file; one in place changes its modification
// time, which only shows for sure once the time has been moved into the past
// (the clock may not have ticked since the last write).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/fs.hpp"

namespace quarn::testing {

inline bool age_file(const std::filesystem::path& file) {
  timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  return ::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Sets both times of `p` (of a link itself when not `follow`).
inline void set_mtime(const std::filesystem::path& p, std::int64_t sec, long nsec = 0,
                      bool follow = true) {
  timespec times[2] = {{sec, nsec}, {sec, nsec}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, follow ? 0 : AT_SYMLINK_NOFOLLOW), 0) << p;
}

inline bool untouched_since(const FileInfo& before, const std::filesystem::path& file) {
  auto now = file_info(file, Links::NoFollow);
  return now && now->same_file(before) && now->modified_ns == before.modified_ns &&
         now->size == before.size;
}

// Every file and link under `root` by its path relative to it, each aged.
inline std::map<std::string, FileInfo> age_tree(const std::filesystem::path& root) {
  std::map<std::string, FileInfo> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (e.symlink_status().type() == std::filesystem::file_type::directory) continue;
    age_file(e.path());
    if (auto info = file_info(e.path(), Links::NoFollow))
      out[e.path().lexically_relative(root).string()] = *info;
  }
  return out;
}

// What differs from `before` now: files replaced, touched, added or gone.
inline std::vector<std::string> changed_in_tree(const std::map<std::string, FileInfo>& before,
                                                const std::filesystem::path& root) {
  std::vector<std::string> out;
  for (const auto& [rel, info] : before)
    if (!untouched_since(info, root / rel)) out.push_back(rel);
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (e.symlink_status().type() == std::filesystem::file_type::directory) continue;
    std::string rel = e.path().lexically_relative(root).string();
    if (!before.contains(rel)) out.push_back(rel + " (new)");
  }
  return out;
}

}  // namespace quarn::testing
