#pragma once
// A program the test starts and owns: ended (and reaped) when the object goes.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarn::testing {

class ChildProcess {
 public:
  // `env` entries ("NAME=value") are laid over the test's own environment;
  // output and errors go to `log` (appended) when given, else nowhere.
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
               const std::filesystem::path& log = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The exit status (128 + signal for a killed one) once it has ended, or
  // nullopt when it still runs after `timeout`. An ended program is reaped
  // only by terminate(), after its group has been ended.
  std::optional<int> wait_for(std::chrono::milliseconds timeout);
  void terminate();
  // A process of its group listens on loopback TCP `port` (read from the
  // kernel's socket tables, so a port that someone else took is not ours).
  bool listens_on(int port) const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// A loopback TCP port that was free a moment ago: anything may take it before
// the program it is meant for does, so check with listens_on().
int free_port();

}  // namespace quarn::testing
