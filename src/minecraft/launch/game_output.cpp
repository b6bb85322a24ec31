/*
 * Two reader loops cut the game's pipes into lines, give each a level and a time, and queue the
 * results in a GameOutput for one receiver. Standard output passes through Log4jReader, which
 * gathers a multi-line record before parsing it, while standard error goes straight to the queue.
 * GameOutput weighs what is queued with backlog_cost under one mutex, adding before a line is
 * queued and subtracting after it is taken. A sender has to be counted before its reader ends,
 * because the last sender_done closes the queue.
 */
#include "minecraft/launch/game_output.hpp"

#include <algorithm>
#include <chrono>

#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace quarn {

// Finds the start by pointer distance, so trim_unicode_ws has to return a view into the same
// buffer. Text of nothing but whitespace returns first, before any distance is taken.
std::string_view trim_start_unicode_ws(std::string_view text) {
  auto trimmed = trim_unicode_ws(text);
  if (trimmed.empty()) return {};
  return text.substr(static_cast<std::size_t>(trimmed.data() - text.data()));
}

namespace {

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

constexpr std::string_view kEventStart = "<log4j:Event";
constexpr std::string_view kEventEnd = "</log4j:Event>";

}  // namespace

namespace {

// Shared by write_node and ts_node, so the written record and its described type keep the same
// names and order.
const std::vector<json::Field<GameLogLine>>& log_line_fields() {
  // Never destroyed: a background thread may still write one while the process exits.
  static const auto& fields = *new std::vector<json::Field<GameLogLine>>{
      json::field("level", &GameLogLine::level),
      json::field("thread", &GameLogLine::thread),
      json::field("text", &GameLogLine::text),
      json::field("time", &GameLogLine::time),
  };
  return fields;
}

const std::vector<json::Field<GameLogBatch>>& log_batch_fields() {
  // Never destroyed: a background thread may still write one while the process exits.
  static const auto& fields = *new std::vector<json::Field<GameLogBatch>>{
      json::field("instanceId", &GameLogBatch::instance_id),
      json::field("lines", &GameLogBatch::lines),
  };
  return fields;
}

}  // namespace

void write_node(json::Writer& w, const GameLogLine& v) {
  json::write_record(w, v, log_line_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<GameLogLine>) {
  return json::ts_record(ts, "GameLogLine", log_line_fields());
}

void write_node(json::Writer& w, const GameLogBatch& v) {
  json::write_record(w, v, log_batch_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<GameLogBatch>) {
  return json::ts_record(ts, "GameLogBatch", log_batch_fields());
}

// Depends only on sizes, so a line weighs the same in send and in taken even though it was moved
// in between. A change that made the two differ would let backlog_ drift.
std::size_t backlog_cost(const GameLogLine& line) {
  return sizeof(GameLogLine) + line.level.size() + line.text.size() +
         (line.thread ? line.thread->size() : 0);
}

GameLogLine dropped_lines_line(std::uint64_t count, std::int64_t now) {
  GameLogLine l;
  l.level = "WARN";
  l.text = "Quarn: " + std::to_string(count) + (count == 1 ? " line" : " lines") +
           " of game output left out here: the game wrote faster than the log could follow.";
  l.time = now;
  return l;
}

void GameOutput::add_sender() {
  std::lock_guard lock(m_);
  ++senders_;
}

// The note about dropped lines has to go out before the close, as nothing follows it. With two
// readers, the first call brings the count from 2 to 1 and returns; the second closes. Had the
// first finished before the second was counted, the output would have closed early.
void GameOutput::sender_done() {
  std::lock_guard lock(m_);
  if (--senders_ > 0) return;
  if (dropped_ > 0) send_dropped_locked();
  channel_.close();
}

int GameOutput::senders() const {
  std::lock_guard lock(m_);
  return senders_;
}

void GameOutput::send(GameLogLine line) {
  // Measured before the line is moved into the channel.
  std::size_t cost = backlog_cost(line);
  std::lock_guard lock(m_);
  if (dropped_ > 0) {
    // Dropping goes on until half the backlog is free, so a game that keeps
    // the pump just behind gets one note per stretch, not one per line.
    if (backlog_ > max_backlog_ / 2) {
      ++dropped_;
      return;
    }
    send_dropped_locked();
  }
  // Also reached right after a note was sent, so the line that ended a stretch is still held to
  // the limit. A line that costs more than the whole limit is dropped even when the backlog is
  // empty.
  if (backlog_ + cost > max_backlog_) {
    ++dropped_;
    return;
  }
  // Added before the line is queued: the receiver may take it at once, and subtracting first would
  // wrap the unsigned count.
  backlog_ += cost;
  peak_ = std::max(peak_, backlog_);
  channel_.send(std::move(line));
}

// The caller holds m_. The note is charged to the backlog but not held to the limit, so peak_ can
// end slightly above max_backlog_. Resetting dropped_ starts the next stretch from zero.
void GameOutput::send_dropped_locked() {
  auto note = dropped_lines_line(dropped_, unix_time_ms());
  dropped_ = 0;
  backlog_ += backlog_cost(note);
  peak_ = std::max(peak_, backlog_);
  channel_.send(std::move(note));
}

// Closes at once, however many senders are still counted, and sends no note.
void GameOutput::close() {
  std::lock_guard lock(m_);
  channel_.close();
}

// A timeout or an empty channel gives no line and leaves the backlog as it was.
void GameOutput::taken(const std::optional<GameLogLine>& line) {
  if (!line) return;
  std::lock_guard lock(m_);
  backlog_ -= backlog_cost(*line);
}

std::optional<GameLogLine> GameOutput::recv_for(std::chrono::milliseconds timeout) {
  // Waits without holding m_, so the readers can go on sending meanwhile.
  auto line = channel_.recv_for(timeout);
  taken(line);
  return line;
}

std::optional<GameLogLine> GameOutput::try_recv() {
  auto line = channel_.try_recv();
  taken(line);
  return line;
}

bool GameOutput::closed() const {
  return channel_.closed();
}

std::size_t GameOutput::peak_backlog() const {
  std::lock_guard lock(m_);
  return peak_;
}

std::string plain_line_level(std::string_view line) {
  // Tried from the gravest down, so a line holding both "[WARN]" and "/ERROR]" counts as ERROR.
  // The bracket is part of the match: "[Render thread/WARN]" gives WARN, but a bare "ERROR" in a
  // sentence does not count.
  for (std::string_view word : {"FATAL", "ERROR", "WARN", "INFO", "DEBUG"}) {
    std::string slash = "/" + std::string(word) + "]";
    std::string bracket = "[" + std::string(word) + "]";
    if (contains(line, slash) || contains(line, bracket)) return std::string(word);
  }
  // Stack traces carry no level of their own; their frames are known by a leading "at " after the
  // indentation.
  if (contains(line, "Exception") || trim_start_unicode_ws(line).starts_with("at ")) return "ERROR";
  return "INFO";
}

GameLogLine plain_stdout_line(std::string text, std::int64_t now) {
  GameLogLine l;
  // Has to come before the text is moved away in the next statement.
  l.level = plain_line_level(text);
  l.text = std::move(text);
  l.time = now;
  return l;
}

GameLogLine stderr_line(std::string text, std::int64_t now) {
  GameLogLine l;
  l.level = contains(text, "WARN") ? "WARN" : "ERROR";
  l.text = std::move(text);
  l.time = now;
  return l;
}

// Takes the first opening tag and the first closing tag after it. Without either there is no
// value, while an element that is present but blank gives an empty string.
std::optional<std::string> find_log4j_element(std::string_view record, std::string_view name) {
  std::string open = "<log4j:" + std::string(name) + ">";
  std::string close = "</log4j:" + std::string(name) + ">";
  auto start = record.find(open);
  if (start == std::string_view::npos) return std::nullopt;
  auto rest = record.substr(start + open.size());
  auto end = rest.find(close);
  if (end == std::string_view::npos) return std::nullopt;
  auto content = trim_unicode_ws(rest.substr(0, end));
  // The opening mark is 9 characters and the closing one 3, hence the 12: "<![CDATA[hi]]>" has 14,
  // and 2 are kept from position 9.
  if (content.size() >= 12 && content.starts_with("<![CDATA[") && content.ends_with("]]>"))
    content = content.substr(9, content.size() - 12);
  return std::string(content);
}

std::optional<std::string> log4j_attribute(std::string_view record, std::string_view name) {
  std::string key = std::string(name) + "=\"";
  auto at = record.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  auto rest = record.substr(at + key.size());
  auto end = rest.find('"');
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(rest.substr(0, end));
}

namespace {

// Reads an optional sign and then digits only; an empty string, a lone sign, a space or an
// overflow gives nothing.
std::optional<std::int64_t> strict_i64(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // Accumulated negatively so the most negative value reads too.
  std::int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    int d = c - '0';
    // Tests before multiplying, since signed overflow is undefined. After 922337203685477580 a
    // final 8 still fits on the negative side, but a 9 is refused.
    if (v < (INT64_MIN + d) / 10) return std::nullopt;
    v = v * 10 - d;
  }
  if (negative) return v;
  // This magnitude has no positive counterpart, so it is valid only with a minus sign.
  if (v == INT64_MIN) return std::nullopt;
  return -v;
}

}  // namespace

// Each missing part has a fallback: empty text, level INFO, no thread. A timestamp that is absent
// or not a plain number leaves the reading time in place.
GameLogLine parse_log4j_event(std::string_view record, std::int64_t now) {
  GameLogLine l;
  l.text = find_log4j_element(record, "Message").value_or("");
  if (auto t = find_log4j_element(record, "Throwable")) l.text += "\n" + *t;
  l.level = log4j_attribute(record, "level").value_or("INFO");
  l.thread = log4j_attribute(record, "thread");
  l.time = now;
  if (auto ts = log4j_attribute(record, "timestamp"))
    if (auto v = strict_i64(*ts)) l.time = *v;
  return l;
}

Log4jReader::Log4jReader(std::function<void(GameLogLine)> send, std::function<std::int64_t()> now)
    : send_(std::move(send)), now_(now ? std::move(now) : unix_time_ms) {}

// Needs a pending record. The state is cleared before the lines are sent, so the reader is already
// back in plain mode, and all the lines share one time.
void Log4jReader::give_up_record() {
  auto lines = std::move(*pending_);
  pending_.reset();
  pending_bytes_ = 0;
  std::int64_t t = now_();
  for (auto& l : lines) send_(plain_stdout_line(std::move(l), t));
}

void Log4jReader::line(std::string text) {
  std::int64_t t = now_();
  if (!pending_) {
    if (trim_start_unicode_ws(text).starts_with(kEventStart)) {
      // A record that opens and closes on one line never enters the pending state.
      if (contains(text, kEventEnd)) {
        send_(parse_log4j_event(text, t));
        return;
      }
      pending_bytes_ = text.size();
      pending_.emplace();
      pending_->push_back(std::move(text));
      return;
    }
    send_(plain_stdout_line(std::move(text), t));
    return;
  }
  // Looked up before the text is moved into pending_.
  bool closes = contains(text, kEventEnd);
  // The extra byte is the newline put between lines when they are joined: lines of 10, 20 and 5
  // bytes count 10 + 21 + 6 = 37, exactly the joined length reserved below.
  pending_bytes_ += text.size() + 1;
  pending_->push_back(std::move(text));
  if (closes) {
    std::string record;
    record.reserve(pending_bytes_);
    for (std::size_t i = 0; i < pending_->size(); ++i) {
      if (i > 0) record += '\n';
      record += (*pending_)[i];
    }
    pending_.reset();
    pending_bytes_ = 0;
    send_(parse_log4j_event(record, t));
    return;
  }
  // Checked only after the closing test, so a record whose last line passes a limit is still
  // parsed whole.
  if (pending_bytes_ > kMaxRecordBytes || pending_->size() > kMaxRecordLines) give_up_record();
}

namespace {

// Takes over fd and closes it on both ways out. A clean end hands on the last line even if it had
// no newline.
void read_lines(int fd, const std::string& token, const std::function<void(std::string)>& on_line) {
  LineSplitter splitter(kMaxLineBytes, token);
  char buf[8192];
  while (true) {
    long n = read_pipe(fd, buf, sizeof buf);
    if (n < 0) break;  // an unfinished line is dropped with the error
    if (n == 0) {
      splitter.finish(on_line);
      break;
    }
    splitter.feed(std::string_view(buf, static_cast<std::size_t>(n)), on_line);
  }
  close_pipe(fd);
}

}  // namespace

void read_log4j_events(int fd, std::shared_ptr<GameOutput> out, std::string token) {
  Log4jReader reader([&](GameLogLine l) { out->send(std::move(l)); });
  read_lines(fd, token, [&](std::string line) { reader.line(std::move(line)); });
  // Comes after the last send, because this call may close the output.
  out->sender_done();
}

void read_output_lines(int fd, std::shared_ptr<GameOutput> out, std::string token) {
  read_lines(fd, token,
             [&](std::string line) { out->send(stderr_line(std::move(line), unix_time_ms())); });
  out->sender_done();
}

}  // namespace quarn
