#pragma once
// Starts a benchmark's loopback file server in a process of its own, so the
// measured process does nothing but fetch. The server prints its port.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace quarn::bench {

struct Server {
  pid_t pid = -1;
  int port = 0;
  ~Server() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

inline bool start_server(Server& s, const std::filesystem::path& exe,
                         const std::filesystem::path& root) {
  int out[2];
  if (::pipe(out) != 0) return false;
  s.pid = ::fork();
  if (s.pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    ::execl(exe.c_str(), exe.c_str(), root.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  char line[32] = {};
  ssize_t n = ::read(out[0], line, sizeof line - 1);
  ::close(out[0]);
  s.port = n > 0 ? std::atoi(line) : 0;
  return s.port > 0;
}

}  // namespace quarn::bench
