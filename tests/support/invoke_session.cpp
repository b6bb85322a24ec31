/*
 * Runs the program named by QUARN_INVOKE as a child and trades lines with it over two pipes. The
 * constructor spawns it and starts a thread that splits its output into lines and stores them
 * under m_; callers write commands and then sleep on cv_ until a stored line matches. Lines are
 * searched, not consumed, so a wait also finds one that came before it. finish closes the input,
 * joins the reader and reaps the child, in that order, and the destructor calls it too.
 */
#include "support/invoke_session.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <stdexcept>

#include "support/pipe_signal.hpp"

extern char** environ;

namespace quarn::testing {

InvokeSession::InvokeSession(const std::vector<std::string>& args,
                             const std::vector<std::string>& env) {
  const char* bin = std::getenv("QUARN_INVOKE");
  if (!bin) throw std::runtime_error("QUARN_INVOKE is not set");
  int in[2], out[2];
  // The child keeps just the copies on descriptors 0 and 1, which lose the close-on-exec flag. If
  // it inherited in[1] as well, closing our end would not bring it end of input.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC)) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);

  std::vector<std::string> argv_s{bin};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The test's entries replace the inherited ones of the same name.
  auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> env_s;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    for (const auto& mine : env) replaced = replaced || name_of(mine) == name_of(entry);
    if (!replaced) env_s.push_back(entry);
  }
  env_s.insert(env_s.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);

  const int rc = posix_spawn(&pid_, bin, &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  // With out[1] still open here, the reader would not see the end of the output when the child
  // exits.
  close(in[0]);
  close(out[1]);
  if (rc != 0) throw std::runtime_error("spawn failed");
  in_ = in[1];
  reader_ = std::thread([this, fd = out[0]] { read_output(fd); });
}

InvokeSession::~InvokeSession() {
  finish();
}

void InvokeSession::read_output(int fd) {
  std::string pending;
  char buf[8192];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::lock_guard lock(m_);
    // Bytes left from earlier reads hold no newline, so the search starts behind them. With 3
    // bytes pending and a newline as the fifth new byte, it is found at 7: bytes 0 to 6 are the
    // line and from becomes 8.
    std::size_t scanned = pending.size();
    pending.append(buf, static_cast<std::size_t>(n));
    std::size_t from = 0;
    for (auto nl = pending.find('\n', scanned); nl != std::string::npos;
         nl = pending.find('\n', from)) {
      std::string_view line(pending.data() + from, nl - from);
      if (!count_only_prefix_.empty() && line.starts_with(count_only_prefix_)) {
        ++counted_.lines;
        counted_.bytes += line.size();
        counted_.largest = std::max<std::uint64_t>(counted_.largest, line.size());
      } else {
        raw_.append(line).push_back('\n');
        // Parsing without exceptions turns a line that is not JSON into a discarded value instead
        // of throwing out of this thread.
        lines_.push_back(json::Value::parse(line, nullptr, false));
      }
      from = nl + 1;
    }
    pending.erase(0, from);
    cv_.notify_all();
  }
  close(fd);
  std::lock_guard lock(m_);
  ended_ = true;
  cv_.notify_all();
}

json::Value InvokeSession::call(int id, const std::string& cmd, const json::Value& args) {
  send(id, cmd, args);
  return reply(id);
}

json::Value InvokeSession::reply(int id, std::chrono::milliseconds timeout) {
  return wait_for([id](const json::Value& l) { return l.contains("id") && l["id"] == id; },
                  timeout);
}

void InvokeSession::send(int id, const std::string& cmd, const json::Value& args) {
  json::Value msg{{"id", id}, {"cmd", cmd}, {"args", args}};
  send_bytes(msg.dump() + "\n");
}

void InvokeSession::send_bytes(std::string_view bytes) {
  std::size_t off = 0;
  while (off < bytes.size()) {
    ssize_t n = write(in_, bytes.data() + off, bytes.size() - off);
    if (n <= 0) break;
    off += static_cast<std::size_t>(n);
  }
}

json::Value InvokeSession::wait_for(const std::function<bool(const json::Value&)>& match,
                                    std::chrono::milliseconds timeout) {
  std::unique_lock lock(m_);
  json::Value found;
  // The test runs with m_ held, so match must not call lines or counted, which lock it again.
  // ended_ stops the wait early, leaving found null, once no more output can come.
  cv_.wait_for(lock, timeout, [&] {
    for (const auto& l : lines_)
      if (match(l)) {
        found = l;
        return true;
      }
    return ended_;
  });
  return found;
}

json::Value InvokeSession::wait_event(const std::string& name, std::chrono::milliseconds timeout) {
  auto line = wait_for(
      [&](const json::Value& l) { return l.contains("event") && l["event"] == name; }, timeout);
  return line.is_null() ? line : line["payload"];
}

int InvokeSession::finish() {
  if (in_ >= 0) {
    close(in_);
    in_ = -1;
  }
  // Joining before waitpid keeps the pipe drained until the child ends its output, so it can't
  // block on a full pipe while we wait for its exit.
  if (reader_.joinable()) reader_.join();
  if (pid_ > 0) {
    int status = 0;
    waitpid(pid_, &status, 0);
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
  }
  return exit_code_;
}

std::vector<json::Value> InvokeSession::lines() const {
  std::lock_guard lock(m_);
  return lines_;
}

void InvokeSession::count_only(const std::string& event) {
  std::lock_guard lock(m_);
  count_only_prefix_ = json::Value{{"event", event}}.dump();
  count_only_prefix_.pop_back();  // the closing brace: the payload follows
}

InvokeSession::Counted InvokeSession::counted() const {
  std::lock_guard lock(m_);
  return counted_;
}

std::vector<std::string> InvokeSession::event_names() const {
  std::vector<std::string> out;
  for (const auto& l : lines())
    if (l.contains("event")) out.push_back(l["event"].get<std::string>());
  return out;
}

void stream_until_killed(InvokeSession& run, const std::string& first,
                         std::chrono::microseconds after, const std::function<void()>& send_more) {
  std::atomic<bool> killed{false};
  std::thread killer([&] {
    run.reply(0);
    std::this_thread::sleep_for(after);
    ::kill(run.pid(), SIGKILL);
    killed = true;
  });
  PipeSignalHeld held;
  run.send(0, first);
  while (!killed) send_more();
  // Join comes first because finish sets the pid to -1, and kill with -1 signals every process the
  // user may reach.
  killer.join();
  run.finish();
}

}  // namespace quarn::testing
