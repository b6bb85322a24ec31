#pragma once
// Starting a long-lived child program (the game) with its output captured,
// waiting for its end and stopping it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/error.hpp"

namespace quarn {

struct SpawnRequest {
  std::filesystem::path program;
  std::vector<std::string> args;  // after the program; each one argument
  std::filesystem::path working_dir;
  // Added to (or replacing in) the inherited environment.
  std::vector<std::pair<std::string, std::string>> env;
};

// The end of a child: its exit code, or 128 + the signal that ended it.
// nullopt when waiting for it failed.
using ExitCode = std::optional<int>;

// A started child. Standard input reads /dev/null; standard output and
// standard error are pipes the owner takes. The child runs in a session of
// its own and outlives this handle and the program. Waiting and stopping go
// through a process descriptor, so a reused process id is never hit.
class ChildProcess {
 public:
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  std::uint32_t pid() const { return pid_; }
  // The read ends of the pipes; -1 once taken. The caller closes them.
  int take_stdout();
  int take_stderr();

  // Blocks until the child has ended and reaps it; later calls give the
  // same result at once. Safe to call from one thread at a time.
  ExitCode wait();
  // Ends the child at once (SIGKILL); false when it could not be signalled
  // (it has already ended and been reaped, for instance).
  bool kill();

 private:
  friend Result<std::unique_ptr<ChildProcess>> spawn_child(const SpawnRequest& request);
  ChildProcess() = default;
  std::uint32_t pid_ = 0;
  int pidfd_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool reaped_ = false;
  ExitCode code_;
};

// Starts the child; the error carries the system's description of why it
// could not be started ("No such file or directory", "Permission denied").
Result<std::unique_ptr<ChildProcess>> spawn_child(const SpawnRequest& request);

// Reads up to `n` bytes from a pipe end; 0 at the end, -1 on an error.
long read_pipe(int fd, char* buf, std::size_t n);
void close_pipe(int fd);

}  // namespace quarn
