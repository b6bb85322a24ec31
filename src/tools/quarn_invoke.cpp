// quarn-invoke: drives the command router exactly as the web UI does, from
// JSON lines on standard input, printing replies and events as JSON lines.
//
//   {"id": 1, "cmd": "get_settings", "args": {}}
//   → {"id":1,"ok":true,"value":{...}}
//   → {"event":"task://update","payload":{...}}

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/headless_setup.hpp"
#include "app/invoke_options.hpp"
#include "platform/this_process.hpp"
#include "shell/headless_shell.hpp"
#include "util/bounded_lines.hpp"

namespace {

using namespace quarn;

class Output {
 public:
  void line(const std::string& text) {
    std::lock_guard lock(m_);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

 private:
  std::mutex m_;
};

class Pending {
 public:
  void add() {
    std::lock_guard lock(m_);
    ++count_;
  }
  void done() {
    std::lock_guard lock(m_);
    --count_;
    cv_.notify_all();
  }
  void wait_zero() {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return count_ == 0; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int count_ = 0;
};

// The longest input line taken: far above any command's arguments (a skin's
// picture is at most 1 MiB), and what a JSON document may hold in memory. A
// longer line is never held whole: it is refused once its end comes.
constexpr std::size_t kMaxInputLineBytes = std::size_t{32} << 20;

// Whether --endpoints and --credentials exist: in the test-hooks build only.
#ifdef QUARN_TEST_HOOKS
constexpr bool kTestSwitches = true;
#else
constexpr bool kTestSwitches = false;
#endif

// The lines this program writes besides the replies: a line it could not
// take, and an event with its payload as sent.
struct ErrorLine {
  std::optional<std::string> id;  // never known: the line was not read
  bool ok = false;
  std::string error;
};
struct EventLine {
  std::string event;
  std::string payload;  // compact JSON text
};

void write_raw(json::Writer& w, const std::string& text) {
  w.raw(text);
}

std::string error_line(const std::string& why) {
  static const std::vector<json::Field<ErrorLine>> fields{
      json::field("id", &ErrorLine::id),
      json::field("ok", &ErrorLine::ok),
      json::field("error", &ErrorLine::error),
  };
  json::Writer w;
  json::write_record(w, ErrorLine{std::nullopt, false, why}, fields);
  return w.take();
}

std::string event_line(std::string_view event, std::string_view payload) {
  static const std::vector<json::Field<EventLine>> fields{
      json::field("event", &EventLine::event),
      json::field("payload", &EventLine::payload, json::read_string, write_raw),
  };
  json::Writer w;
  json::write_record(w, EventLine{std::string(event), std::string(payload)}, fields);
  return w.take();
}

}  // namespace

int main(int argc, char** argv) {
  quarn::pin_local_time_zone();
  quarn::bound_allocator_pools();
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  auto parsed_options = parse_invoke_options(args, kTestSwitches);
  if (!parsed_options) {
    std::fprintf(stderr, "quarn-invoke: %s\n%s", parsed_options.error().display().c_str(),
                 invoke_usage(kTestSwitches).c_str());
    return 2;
  }
  const InvokeOptions& options = *parsed_options;
  if (options.help) {
    std::fputs(invoke_usage(kTestSwitches).c_str(), stderr);
    return 0;
  }

  Output out;
  auto shell =
      std::make_shared<HeadlessShell>([&out](std::string_view event, std::string_view payload) {
        out.line(event_line(event, payload));
      });
  AppHandle app{shell, std::make_shared<Runtime>()};

  auto wired = setup_headless(app, options.setup);
  if (!wired) {
    std::fprintf(stderr, "error while running Quarn: %s\n", wired.error().display().c_str());
    return 101;
  }
  const auto& state = wired->state;

  Pending pending;
  auto take_line = [&](BoundedLines::Line read) {
    if (read.too_long) {
      out.line(error_line(fmt::format("the line is longer than {} bytes", kMaxInputLineBytes)));
      return;
    }
    const std::string& line = read.text;
    if (line.find_first_not_of(" \t\r") == std::string::npos) return;
    // The strict reader, as the window's bridge uses: it refuses what the
    // UI could never send (a "-0" count, absurd nesting).
    auto parsed = json::parse_value(line);
    if (!parsed) {
      out.line(error_line(fmt::format("not JSON: {}", parsed.error().detail())));
      return;
    }
    json::Value msg = std::move(*parsed);
    if (!msg.is_object() || !msg.contains("cmd") || !msg["cmd"].is_string()) {
      out.line(error_line("expected an object with \"cmd\" (a text), \"id\" and \"args\""));
      return;
    }
    json::Writer id_text;
    if (msg.contains("id"))
      id_text.value(msg["id"]);
    else
      id_text.null();
    std::string id = id_text.take();
    Call call;
    call.name = msg["cmd"].get<std::string>();
    call.args = msg.contains("args") ? msg["args"] : json::Value::object();
    pending.add();
    call.reply = [&out, &pending, id](Reply r) {
      std::string text = "{\"id\":" + id +
                         ",\"ok\":" + (r.ok ? "true,\"value\":" : "false,\"error\":") + r.json +
                         "}";
      out.line(text);
      pending.done();
    };
    dispatch(*wired->commands, state, std::move(call));
  };
  BoundedLines input(kMaxInputLineBytes);
  std::vector<char> chunk(std::size_t{1} << 16);
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    input.feed(std::string_view(chunk.data(), static_cast<std::size_t>(n)), take_line);
  }
  input.finish(take_line);

  pending.wait_zero();
  // A task counts until its last event is written, not just until it ends.
  if (options.wait_tasks)
    while (state->task_registry.any_unfinished())
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // A run this short must not leave the start's sweep half done.
  wired->instances_swept.wait();
  handle_exit(state);
  // Work still in flight is abandoned at exit, as in the window.
  end_process(0);
}
