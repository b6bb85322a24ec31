#pragma once
// Paths as the file system resolves them: links followed, "." and ".."
// taken away, a relative path completed by the working folder. Path
// arithmetic on values (joining, lexically_normal) needs none of this.

#include <filesystem>
#include <vector>

#include "util/error.hpp"

namespace quarn {

// The absolute path of what `path` names, with every link on the way
// resolved. Io when nothing is there ("No such file or directory (os error
// 2)") or a part can't be looked at. Blocks on the disk; any thread.
Result<std::filesystem::path> canonical_path(const std::filesystem::path& path);

// `path` made absolute against the working folder, no link resolved and
// nothing looked at on the disk; Io only when the working folder can't be
// told. Any thread.
Result<std::filesystem::path> absolute_path(const std::filesystem::path& path);

// The process's working folder; Io when it can't be told (it was removed).
Result<std::filesystem::path> working_dir();

// True when `path` exists and, resolved, lies inside one of `roots`. Relative
// roots are never trusted: they would resolve against the working folder.
// Blocks on the disk.
bool path_within_roots(const std::filesystem::path& path,
                       const std::vector<std::filesystem::path>& roots);

}  // namespace quarn
