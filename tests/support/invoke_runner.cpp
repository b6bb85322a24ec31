/*
 * Runs the program named by QUARN_INVOKE as a child process, feeds it the input and collects its
 * output, errors and exit code. Standard output is read as one JSON value per line, and the
 * InvokeRun methods search those lines. All three pipes are served at the same time, since a full
 * one would block the child.
 */
#include "support/invoke_runner.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

// POSIX leaves this declaration to the program.
extern char** environ;

namespace quarn::testing {

namespace {

// Reads until end of file, which comes once all write ends of the pipe are closed. A read error
// other than EINTR ends it as well, keeping what was read.
std::string drain(int fd) {
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace

// Gives the first line with this id, or null when there is none.
json::Value InvokeRun::reply(const json::Value& id) const {
  for (const auto& l : lines)
    if (l.contains("id") && l["id"] == id) return l;
  return nullptr;
}

// A failed expectation doesn't stop the test, so the null result for a missing answer must be
// expected by callers.
json::Value InvokeRun::ok(const json::Value& id) const {
  const json::Value answer = reply(id);
  EXPECT_TRUE(answer.is_object() && answer.value("ok", false)) << answer << "\n" << err;
  return answer.is_object() ? answer.value("value", json::Value()) : json::Value();
}

std::vector<json::Value> InvokeRun::events(const std::string& name) const {
  std::vector<json::Value> out;
  for (const auto& l : lines)
    if (l.contains("event") && l["event"] == name) out.push_back(l["payload"]);
  return out;
}

InvokeRun run_invoke(const std::string& input, const std::vector<std::string>& args,
                     const std::vector<std::string>& env) {
  const char* bin = std::getenv("QUARN_INVOKE");
  if (!bin) throw std::runtime_error("QUARN_INVOKE is not set");
  int in[2], out[2], err[2];
  // Close-on-exec keeps the child from inheriting the parent's ends; holding in[1] itself, it
  // would never see its input end. The dup2 copies on 0 to 2 lose the flag and stay open.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
    throw std::runtime_error("pipe failed");

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);

  std::vector<std::string> argv_s{bin};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // Pointers into argv_s, which must not change from here until the spawn; env_s below follows the
  // same rule.
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The given entries replace same-named ones: the first match wins in the
  // child, and a test's XDG_DATA_HOME must beat the one CI may have.
  auto name_of = [](const std::string& e) { return e.substr(0, e.find('=')); };
  std::vector<std::string> env_s;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const auto& mine : env)
      if (name_of(mine) == name_of(entry)) replaced = true;
    if (!replaced) env_s.push_back(std::move(entry));
  }
  env_s.insert(env_s.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  int rc = posix_spawn(&pid, bin, &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  // The parent has to drop the child's ends, or its own copies of the write ends would keep
  // drain() waiting forever.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (rc != 0) throw std::runtime_error("spawn failed");

  // A pipe holds a limited amount, so input is written on its own thread while output is being
  // read.
  std::thread writer([&] {
    std::size_t off = 0;
    while (off < input.size()) {
      ssize_t n = write(in[1], input.data() + off, input.size() - off);
      if (n <= 0) break;
      off += static_cast<std::size_t>(n);
    }
    // Tells the child that its input is complete.
    close(in[1]);
  });
  InvokeRun run;
  std::thread errors([&] { run.err = drain(err[0]); });
  run.raw = drain(out[0]);
  writer.join();
  errors.join();
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // -1 stands for a child ended by a signal.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream lines(run.raw);
  // Every line of output must be JSON, or the parse throws.
  for (std::string line; std::getline(lines, line);) run.lines.push_back(json::Value::parse(line));
  return run;
}

}  // namespace quarn::testing
