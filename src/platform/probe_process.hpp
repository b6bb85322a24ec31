#pragma once
// Running a short-lived helper program and collecting what it prints, with a
// time limit (probing a Java executable for its properties).

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "util/error.hpp"

namespace quarn {

// What a probe keeps of each stream; a Java's properties take a few KiB.
inline constexpr std::size_t kProbeKeep = 1 << 20;

struct ProbeOutput {
  int exit_code = -1;      // -1 when it was stopped or ended by a signal
  bool timed_out = false;  // stopped at the time limit
  std::string out;         // standard output, its first kProbeKeep bytes
  std::string err;         // standard error, its first kProbeKeep bytes
};

// Starts `program` with `args` (no shell, empty standard input, in a process
// group of its own), and waits until it exits or `limit` has passed; then the
// whole group is killed. What it prints past kProbeKeep bytes of a stream is
// read and dropped, so it neither blocks on a full pipe nor fills memory.
// Fails only when the program cannot be started.
Result<ProbeOutput> run_probe(const std::filesystem::path& program,
                              const std::vector<std::string>& args,
                              std::chrono::milliseconds limit);

}  // namespace quarn
