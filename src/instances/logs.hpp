#pragma once
// The game's log files and crash reports in an instance's game folder.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"
#include "util/json.hpp"

namespace quarn {

struct LogEntry {
  std::string name;
  std::string kind;  // "crash" (crash-reports) or "log" (logs)
  std::int64_t modified = 0;
  std::uint64_t size = 0;
};

// The most of a log that read_log hands out: its last bytes.
inline constexpr std::size_t kLogTailBytes = 1'500'000;

// The most read_log_tail reads of one log: the bytes of a plain log, or what a
// .log.gz inflates to. A day's log of a heavily modded game is tens of
// megabytes; past this it is a file made to never end (a gzip bomb, a file
// that keeps growing) and costs the main thread no more than a fraction of a
// second.
inline constexpr std::uint64_t kLogReadCap = std::uint64_t{128} << 20;

// The most read_crash_report_text hands out: the whole report goes to the crash
// dialog, and a real one, mod list included, is kilobytes to a megabyte.
inline constexpr std::uint64_t kCrashReportCap = std::uint64_t{8} << 20;

// Regular files (not links) ending ".txt", ".log" or ".log.gz" in the game
// folder's crash-reports and then logs folders, newest first; a folder that
// is a link (which could lead anywhere) lists nothing.
std::vector<LogEntry> list_log_entries(const std::filesystem::path& game_dir);
void sort_logs_newest_first(std::vector<LogEntry>& logs);
void write_node(json::Writer& w, const LogEntry& v);
std::string ts_node(json::TsSink& ts, std::type_identity<LogEntry>);

// A name that is one plain component of a folder.
bool is_plain_file_name(std::string_view name);

// The last `limit` bytes of the log `relative` below `game_dir`, inflated
// first when `gzip`, as text with every invalid UTF-8 sequence replaced. Only
// regular files are read, never through a link below `game_dir`; memory stays
// bounded by `limit` and the work by kLogReadCap whatever the file holds. Io
// on failure, also for a .gz that is not gzip; a log past kLogReadCap fails
// with "This log is larger than 128 MB, too large to show." Blocks on the
// disk.
Result<std::string> read_log_tail(const std::filesystem::path& game_dir,
                                  const std::filesystem::path& relative, bool gzip,
                                  std::size_t limit = kLogTailBytes);

// The whole crash report at `file`, a path already checked to lie in one of
// the program's folders: it is resolved once and then opened without
// following any link, so a link put on the way since cannot lead elsewhere.
// Only a regular file of at most kCrashReportCap bytes is read; a larger one
// fails with "That crash report is larger than 8 MB." Blocks on the disk.
Result<std::string> read_crash_report_text(const std::filesystem::path& file);

}  // namespace quarn
