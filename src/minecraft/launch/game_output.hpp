#pragma once
// The game's two output streams turned into log lines: standard error as
// plain text, standard output as plain lines or log4j XML event records
// (found by plain substring search, never through an XML parser).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tasks/sync.hpp"
#include "util/clock.hpp"

namespace quarn {

struct GameLogLine {
  std::string level;
  std::optional<std::string> thread;
  std::string text;
  std::int64_t time = 0;  // ms since the epoch
  bool operator==(const GameLogLine&) const = default;
};

// One game's output channel. Each reader counts as one sender; the channel
// closes when the last sender is done.
struct GameOutput {
  Channel<GameLogLine> channel;
  std::atomic<int> senders{0};
  void add_sender() { senders.fetch_add(1); }
  void sender_done() {
    if (senders.fetch_sub(1) == 1) channel.close();
  }
};

// Longest line delivered whole; a longer one is cut and delivered in pieces.
inline constexpr std::size_t kMaxLineBytes = 1 << 20;
// A log4j record that grows past these without closing is given up: its lines
// are delivered as plain lines, so a broken record cannot swallow the stream.
inline constexpr std::size_t kMaxRecordBytes = 1 << 20;
inline constexpr std::size_t kMaxRecordLines = 10000;

// Splits a byte stream into lines: up to each line feed, trailing CR/LF
// removed, decoded lossily as UTF-8.
class LineSplitter {
 public:
  explicit LineSplitter(std::size_t max_line = kMaxLineBytes) : max_(max_line) {}
  void feed(std::string_view bytes, const std::function<void(std::string)>& on_line);
  // The end of the stream: the bytes after the last line feed, if any.
  void finish(const std::function<void(std::string)>& on_line);

 private:
  std::size_t max_;
  std::string buf_;
};

// The standard-output state machine: plain lines and records, one decoded
// line at a time.
class Log4jReader {
 public:
  explicit Log4jReader(std::function<void(GameLogLine)> send,
                       std::function<std::int64_t()> now = nullptr);
  void line(std::string text);

 private:
  void give_up_record();
  std::function<void(GameLogLine)> send_;
  std::function<std::int64_t()> now_;
  std::optional<std::vector<std::string>> pending_;
  std::size_t pending_bytes_ = 0;
};

GameLogLine plain_stdout_line(std::string text, std::int64_t now);
GameLogLine stderr_line(std::string text, std::int64_t now);
std::string plain_line_level(std::string_view line);

GameLogLine parse_log4j_event(std::string_view record, std::int64_t now);
std::optional<std::string> find_log4j_element(std::string_view record, std::string_view name);
std::optional<std::string> log4j_attribute(std::string_view record, std::string_view name);

// Reader tasks: read the pipe until its end or an error, then close it and
// count themselves done on `out`.
void read_log4j_events(int fd, std::shared_ptr<GameOutput> out);
void read_output_lines(int fd, std::shared_ptr<GameOutput> out);

std::string_view trim_start_unicode_ws(std::string_view text);

}  // namespace quarn
