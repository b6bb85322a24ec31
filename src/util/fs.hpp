#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

// Replaces the file at `target` with exactly `bytes`: the data goes to
// ".{name}.{8 hex}.tmp" beside it, is flushed to disk, and is renamed over the
// target, so a reader (or a crash) sees the old file or the new one whole.
Status write_atomic(const std::filesystem::path& target, std::string_view bytes);

// Writes all of `bytes` to an open file descriptor, retrying short writes.
Status write_fd(int fd, std::string_view bytes);

// A generic value as pretty JSON with sorted keys, through write_atomic.
Status write_json_file(const std::filesystem::path& target, const json::Value& value);

// The whole file, or Error::Io.
Result<std::string> read_file(const std::filesystem::path& path);

// A path as text for the UI: every invalid UTF-8 sequence becomes U+FFFD.
std::string lossy_utf8(std::string_view bytes);
inline std::string path_text(const std::filesystem::path& p) { return lossy_utf8(p.native()); }

}  // namespace quarn
