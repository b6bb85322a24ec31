#pragma once
// Running a short-lived helper program and collecting what it prints, with a
// time limit (probing a Java executable for its properties).

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "util/error.hpp"

namespace quarn {

struct ProbeOutput {
  int exit_code = -1;      // -1 when it was stopped or ended by a signal
  bool timed_out = false;  // stopped at the time limit
  std::string out;         // standard output
  std::string err;         // standard error
};

// Starts `program` with `args` (no shell, empty standard input, in a process
// group of its own), and waits until it exits or `limit` has passed; then the
// whole group is killed. Fails only when the program cannot be started.
Result<ProbeOutput> run_probe(const std::filesystem::path& program,
                              const std::vector<std::string>& args,
                              std::chrono::milliseconds limit);

}  // namespace quarn
