#pragma once
// The game's two output streams turned into log lines: standard error as
// plain text, standard output as plain lines or log4j XML event records
// (found by plain substring search, never through an XML parser).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tasks/sync.hpp"
#include "util/clock.hpp"
#include "util/event.hpp"
#include "util/json.hpp"
#include "util/line_splitter.hpp"

namespace quarn {

struct GameLogLine {
  std::string level;
  std::optional<std::string> thread;
  std::string text;
  std::int64_t time = 0;  // ms since the epoch
  bool operator==(const GameLogLine&) const = default;
};

// A batch of the game's output: the instance and its lines.
struct GameLogBatch {
  std::string instance_id;
  std::vector<GameLogLine> lines;
};
void write_node(json::Writer& w, const GameLogLine& v);
std::string ts_node(json::TsSink& ts, std::type_identity<GameLogLine>);
void write_node(json::Writer& w, const GameLogBatch& v);
std::string ts_node(json::TsSink& ts, std::type_identity<GameLogBatch>);
inline constexpr Event<GameLogBatch> kGameLog{"game://log"};

// What the readers may hold ahead of the pump (texts plus a fixed cost per
// line, see `backlog_cost`).
inline constexpr std::size_t kMaxBacklogBytes = 32 << 20;

// One game's output on its way from the readers to the pump. Each reader
// counts as one sender; the output closes when the last sender is done.
//
// The backlog is bounded, so a game that writes faster than the pump can pass
// its lines on (a slow UI, a runner whose reader lags) costs a bounded amount
// of memory: a line that finds the backlog full is dropped and counted. Once
// the pump has taken the backlog down to half, or the output closes, one line
// of ours says how many were dropped, where they were. Any thread may send;
// one thread (the pump) receives. Nothing here blocks but the receive.
class GameOutput {
 public:
  explicit GameOutput(std::size_t max_backlog_bytes = kMaxBacklogBytes)
      : max_backlog_(max_backlog_bytes) {}

  void add_sender();
  void sender_done();
  int senders() const;
  void send(GameLogLine line);
  void close();

  std::optional<GameLogLine> recv_for(std::chrono::milliseconds timeout);
  std::optional<GameLogLine> try_recv();
  bool closed() const;
  // The most the backlog has held, by `backlog_cost`.
  std::size_t peak_backlog() const;

 private:
  void send_dropped_locked();
  void taken(const std::optional<GameLogLine>& line);
  Channel<GameLogLine> channel_;
  mutable std::mutex m_;
  const std::size_t max_backlog_;
  std::size_t backlog_ = 0;
  std::size_t peak_ = 0;
  std::uint64_t dropped_ = 0;
  int senders_ = 0;
};

// A line's share of the backlog: its texts and the bookkeeping around them.
std::size_t backlog_cost(const GameLogLine& line);
// The line of ours that stands for `count` dropped lines.
GameLogLine dropped_lines_line(std::uint64_t count, std::int64_t now);

// A log4j record that grows past these without closing is given up: its lines
// are delivered as plain lines, so a broken record cannot swallow the stream.
inline constexpr std::size_t kMaxRecordBytes = 1 << 20;
inline constexpr std::size_t kMaxRecordLines = 10000;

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
// count themselves done on `out`. `token` is hidden as `LineSplitter` hides it.
void read_log4j_events(int fd, std::shared_ptr<GameOutput> out, std::string token = {});
void read_output_lines(int fd, std::shared_ptr<GameOutput> out, std::string token = {});

std::string_view trim_start_unicode_ws(std::string_view text);

}  // namespace quarn
