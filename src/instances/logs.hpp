#pragma once
// The game's log files and crash reports in an instance's game folder.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace quarn {

struct LogEntry {
  std::string name;
  std::string kind;  // "crash" (crash-reports) or "log" (logs)
  std::int64_t modified = 0;
  std::uint64_t size = 0;
};

// The most of a log that read_log hands out: its last bytes.
inline constexpr std::size_t kLogTailBytes = 1'500'000;

// Regular files (not links) ending ".txt", ".log" or ".log.gz" in the game
// folder's crash-reports and then logs folders, newest first.
std::vector<LogEntry> list_log_entries(const std::filesystem::path& game_dir);
void sort_logs_newest_first(std::vector<LogEntry>& logs);
void write_log_entries(const std::vector<LogEntry>& logs, std::string& out);

// A name that is one plain component of a folder.
bool is_plain_file_name(std::string_view name);

// The last `limit` bytes of a log, inflated first when `gzip`, as text with
// every invalid UTF-8 sequence replaced. Only regular files are read, never
// through a link, and memory stays bounded by `limit` whatever the file's
// size. Io on failure, also for a .gz that is not gzip.
Result<std::string> read_log_tail(const std::filesystem::path& file, bool gzip,
                                  std::size_t limit = kLogTailBytes);

}  // namespace quarn
