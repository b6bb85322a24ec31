#pragma once
// A quarn-invoke process that stays up while the test talks to it: lines go
// in one at a time and the test can wait for a reply or an event before it
// sends the next (a sign-in's events come long after its reply).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/wait_until.hpp"
#include "util/json.hpp"

namespace quarn::testing {

class InvokeSession {
 public:
  // `env` entries are "NAME=value", added to the current environment.
  explicit InvokeSession(const std::vector<std::string>& args = {},
                         const std::vector<std::string>& env = {});
  ~InvokeSession();
  InvokeSession(const InvokeSession&) = delete;
  InvokeSession& operator=(const InvokeSession&) = delete;

  // Sends {"id": id, "cmd": cmd, "args": args} and waits for its reply.
  json::Value call(int id, const std::string& cmd, const json::Value& args = json::Value::object());
  // Sends without waiting; `reply` waits for the answer of that id.
  void send(int id, const std::string& cmd, const json::Value& args = json::Value::object());
  // Sends these bytes as they are (part of a line, or many).
  void send_bytes(std::string_view bytes);
  json::Value reply(int id, std::chrono::milliseconds timeout = kPatience);
  // The first output line (from the start) that `match` accepts, waiting up
  // to `timeout` for it; null when none came.
  json::Value wait_for(const std::function<bool(const json::Value&)>& match,
                       std::chrono::milliseconds timeout = kPatience);
  json::Value wait_event(const std::string& name, std::chrono::milliseconds timeout = kPatience);
  // Closes the input and waits for the exit code.
  int finish();

  // The runner's process id, for a test that kills it; -1 once reaped.
  int pid() const { return pid_; }
  std::vector<json::Value> lines() const;
  std::vector<std::string> event_names() const;
  const std::string& raw() const { return raw_; }

  // From now on, output lines of this event are counted and not kept, so a
  // runaway stream does not fill the test's own memory.
  void count_only(const std::string& event);
  struct Counted {
    std::uint64_t lines = 0, bytes = 0, largest = 0;
  };
  Counted counted() const;

 private:
  void read_output(int fd);
  int pid_ = -1;
  int in_ = -1;
  int exit_code_ = -1;
  std::thread reader_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::vector<json::Value> lines_;
  std::string raw_;
  std::string count_only_prefix_;
  Counted counted_;
  bool ended_ = false;
};

// Sends `first` as id 0 and, once the runner answers it (its start is done),
// kills the runner with SIGKILL `after` later; till then `send_more` is called
// over and over to keep commands streaming in. Returns once the runner is
// reaped, its output kept in `run`.
void stream_until_killed(InvokeSession& run, const std::string& first,
                         std::chrono::microseconds after, const std::function<void()>& send_more);

}  // namespace quarn::testing
