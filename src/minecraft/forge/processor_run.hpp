#pragma once
// One processor as a child Java process: both output streams read at once
// and only their last lines kept, since a failing step shows its last 12.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "util/error.hpp"

namespace quarn {

inline constexpr std::size_t kProcessorTailLines = 12;

struct ProcessorExit {
  int exit_code = -1;  // 128 + the signal when one ended it
  // The last kProcessorTailLines lines of standard error followed by those of
  // standard output, the last kProcessorTailLines of that, joined with "\n".
  std::string tail;
};

// Runs `java` with `args` in `working_dir` and waits for its end. An Io error
// when it can't be started or its output can't be read.
Result<ProcessorExit> run_processor_process(const std::filesystem::path& java,
                                            const std::vector<std::string>& args,
                                            const std::filesystem::path& working_dir);

// The tail from the lines of each stream, in the order they were written.
std::string processor_tail(const std::vector<std::string>& err_lines,
                           const std::vector<std::string>& out_lines);

}  // namespace quarn
