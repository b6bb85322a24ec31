#pragma once
// Follows one started game to its end: a stop request ends the process; the
// end is recorded (play time, last played), a crash report looked for, and
// the UI told with `game://exited`.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.hpp"
#include "tasks/sync.hpp"

namespace quarn {

struct GameHost;

struct ExitWatch {
  std::shared_ptr<ChildProcess> child;
  Watch<bool>::Receiver stop;
  std::shared_future<std::vector<std::string>> pump;
  std::int64_t start_time = 0;
  std::shared_ptr<const GameHost> host;
  std::string instance_id;
  std::filesystem::path game_dir;
  std::function<std::int64_t()> now;  // ms since the epoch; the system clock when empty
};

// Blocks until the game has ended and everything is reported.
void watch_game_exit(ExitWatch w);

// The newest entry of {game_dir}/crash-reports written at or after `start`.
std::optional<std::filesystem::path> find_crash_report(const std::filesystem::path& game_dir,
                                                       std::int64_t start);

}  // namespace quarn
