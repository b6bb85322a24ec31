/*
 * Lists the logs and crash reports of a game folder and reads single ones within fixed limits. The
 * listing gathers both folders and sorts them together by time. A log is streamed in 64 KiB
 * pieces, inflated on the way if needed, into a TailBuffer that holds on to the end only, while a
 * running total is checked against kLogReadCap. A crash report is instead returned whole or
 * refused.
 */
#include "instances/logs.hpp"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "instances/worlds.hpp"
#include "platform/fs.hpp"
#include "platform/real_paths.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace quarn {

namespace fs = std::filesystem;

namespace {

bool ends_with(std::string_view s, std::string_view tail) {
  // The size test must come first: for a name shorter than the tail the subtraction would wrap and
  // substr would throw.
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool is_log_name(std::string_view name) {
  return ends_with(name, ".txt") || ends_with(name, ".log") || ends_with(name, ".log.gz");
}

void add_folder(const fs::path& game_dir, const char* folder, const char* kind,
                std::vector<LogEntry>& out) {
  auto entries = list_dir_below(game_dir, folder);
  // A folder that cannot be listed adds nothing, so the other folder's entries still show.
  if (!entries) return;
  for (const DirEntry& e : *entries) {
    if (!is_log_name(e.name) || !e.info.is_regular()) continue;
    out.push_back({lossy_utf8(e.name), kind, e.info.modified_ms(), e.info.size});
  }
}

Error log_too_large() {
  return Error::msg("This log is larger than 128 MB, too large to show.");
}

// Keeps the last `limit` bytes of everything appended.
class TailBuffer {
 public:
  explicit TailBuffer(std::size_t limit) : limit_(limit) {}

  void append(const char* data, std::size_t n) {
    if (limit_ == 0) return;
    // While filling, bytes are simply appended and start_ stays 0, which is where the oldest byte
    // sits once the buffer is full. One call may fill the buffer and go on to overwrite with the
    // rest.
    if (buf_.size() < limit_) {
      std::size_t take = std::min(n, limit_ - buf_.size());
      buf_.append(data, take);
      data += take;
      n -= take;
    }
    if (n == 0) return;
    if (n >= limit_) {
      std::memcpy(buf_.data(), data + n - limit_, limit_);
      start_ = 0;
      return;
    }
    // Overwrites the oldest bytes, wrapping at the end. With limit_ 8, start_ 6 and n 5, two bytes
    // go to 6 and 7, three to 0 to 2, and start_ becomes 11 % 8 = 3, now the oldest.
    std::size_t first = std::min(n, limit_ - start_);
    std::memcpy(buf_.data() + start_, data, first);
    std::memcpy(buf_.data(), data + first, n - first);
    start_ = (start_ + n) % limit_;
  }

  // Turns the ring so the oldest byte comes first; before it is full start_ is 0 and nothing
  // moves. Call it once, after the last append, since the buffer is moved out and start_ is not
  // reset.
  std::string take() {
    std::rotate(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(start_), buf_.end());
    return std::move(buf_);
  }

 private:
  std::size_t limit_;
  std::string buf_;
  std::size_t start_ = 0;  // where the oldest byte is, once full
};

Error gzip_error(const z_stream& z, int code) {
  const char* why = z.msg ? z.msg : code == Z_BUF_ERROR ? "unexpected end of file" : "corrupt data";
  return Error::io(std::string("invalid gzip data (") + why + ")");
}

// Once the decoder is set up, errors are kept in `result` and the loops are left by break, so
// inflateEnd runs on every path.
Status inflate_into(FileHandle& file, TailBuffer& tail) {
  z_stream z{};
  // Adding 16 makes zlib accept the gzip wrapper only, with the largest window.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return fail(Error::io("cannot start gzip decoder"));
  std::string in(1 << 16, '\0');
  std::string out(1 << 16, '\0');
  int code = Z_OK;
  std::uint64_t inflated = 0;
  bool at_end = false;  // the last member ended and no byte followed yet
  Status result = ok();
  for (;;) {
    auto n = file.read(in.data(), in.size());
    if (!n) {
      result = fail(n.error());
      break;
    }
    if (*n == 0) {
      // Input may end only right after a complete member. An empty file never gets there, so it
      // fails as an unexpected end too.
      if (!at_end) result = fail(gzip_error(z, Z_BUF_ERROR));
      break;
    }
    z.next_in = reinterpret_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(*n);
    while (z.avail_in > 0 && result) {
      if (at_end) {  // a further member follows
        // Gzip members may follow one another and read as one text. `inflated` is not reset here,
        // so the cap covers all of them together.
        inflateReset(&z);
        at_end = false;
      }
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      code = inflate(&z, Z_NO_FLUSH);
      // Z_BUF_ERROR only means that no progress was possible for now, so it is not treated as
      // corrupt data here.
      if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR) {
        result = fail(gzip_error(z, code));
        break;
      }
      const std::size_t produced = out.size() - z.avail_out;
      inflated += produced;
      // Checked after each output buffer and before it is kept, so a small file that inflates
      // without end stops at most 64 KiB past the cap.
      if (inflated > kLogReadCap) {
        result = fail(log_too_large());
        break;
      }
      tail.append(out.data(), produced);
      if (code == Z_STREAM_END) at_end = true;
    }
    if (!result) break;
  }
  inflateEnd(&z);
  return result;
}

Status read_into(FileHandle& file, TailBuffer& tail) {
  std::string buf(1 << 16, '\0');
  for (std::uint64_t total = 0;;) {
    auto n = TRY(file.read(buf.data(), buf.size()));
    if (n == 0) return ok();
    total += n;
    // Counts what was really read, not the size seen at opening, so a file that grows during the
    // read still comes to an end.
    if (total > kLogReadCap) return fail(log_too_large());
    tail.append(buf.data(), n);
  }
}

}  // namespace

std::vector<LogEntry> list_log_entries(const fs::path& game_dir) {
  std::vector<LogEntry> out;
  // Crash reports go in first, and the sort is stable, so at equal times they stay ahead of logs.
  add_folder(game_dir, "crash-reports", "crash", out);
  add_folder(game_dir, "logs", "log", out);
  sort_logs_newest_first(out);
  return out;
}

void sort_logs_newest_first(std::vector<LogEntry>& logs) {
  std::stable_sort(logs.begin(), logs.end(),
                   [](const LogEntry& a, const LogEntry& b) { return a.modified > b.modified; });
}

namespace {

// Serves both the JSON writer and the TypeScript type. The literals for "kind" must match the
// kinds list_log_entries passes to add_folder.
const std::vector<json::Field<LogEntry>>& log_entry_fields() {
  static const std::vector<json::Field<LogEntry>> fields{
      json::field("name", &LogEntry::name),
      json::typed(json::field("kind", &LogEntry::kind), json::ts_literals({"log", "crash"})),
      json::field("modified", &LogEntry::modified),
      json::field("size", &LogEntry::size),
  };
  return fields;
}

}  // namespace

void write_node(json::Writer& w, const LogEntry& v) {
  json::write_record(w, v, log_entry_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<LogEntry>) {
  return json::ts_record(ts, "LogEntry", log_entry_fields());
}

// The length 3 is spelled out because the set contains a NUL, which would otherwise end it early.
// ".." is refused anywhere, so "a..log" fails as well.
bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name != "." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
         name.find("..") == std::string_view::npos;
}

Result<std::string> read_log_tail(const fs::path& game_dir, const fs::path& relative, bool gzip,
                                  std::size_t limit) {
  // The listing shows regular files only; reading must not reach further
  // (a link could name any file the program may read).
  auto opened = TRY(open_regular_below(game_dir, relative));
  auto st = TRY(opened.info());
  Status read = ok();
  TailBuffer tail(limit);
  if (gzip) {
    // Inflating never makes less than it reads, near enough: a .gz this size
    // would only unpack past the cap.
    if (st.size > kLogReadCap) return fail(log_too_large());
    read = inflate_into(opened, tail);
  } else {
    // Skips what would be dropped anyway: with the default limit a 10,000,000-byte log is read
    // from 8,500,000. A failed seek is harmless to the result, as TailBuffer still cuts to the
    // end, at the price of reading more.
    if (st.size > limit) (void)opened.seek(st.size - limit);
    read = read_into(opened, tail);
  }
  if (!read) return fail(std::move(read.error()));
  // The cut may fall inside a multi-byte character, whose remains are replaced here.
  return lossy_utf8(tail.take());
}

Result<std::string> read_crash_report_text(const fs::path& file) {
  const fs::path resolved = TRY(canonical_path(file));
  auto opened = TRY(open_regular_below(resolved.root_path(), resolved.relative_path()));
  auto too_large = [] { return fail(Error::msg("That crash report is larger than 8 MB.")); };
  if (auto st = TRY(opened.info()); st.size > kCrashReportCap) return too_large();
  // Asks for one byte more than allowed: getting 8,388,609 bytes shows that the file grew past the
  // cap after its size was checked.
  auto bytes = TRY(read_up_to(opened, kCrashReportCap + 1));
  if (bytes.size() > kCrashReportCap) return too_large();
  return bytes;
}

}  // namespace quarn
