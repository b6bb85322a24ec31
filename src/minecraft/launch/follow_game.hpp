#pragma once
// Everything a launch does once Java has started: the registry entry, the
// presence session, `game://started`, the window, and the tasks that follow
// the game to its end (readers, pump, exit watcher).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "instances/record.hpp"
#include "platform/process.hpp"

namespace quarn {

struct GameHost;

struct StartedGame {
  std::shared_ptr<ChildProcess> child;
  Instance instance;  // as reloaded after the install
  std::filesystem::path game_dir;
  std::filesystem::path client_jar;
  std::optional<std::string> asset_index;
  std::string player_name;
  std::string access_token;  // hidden in the output the UI sees
};

struct FollowOptions {
  std::chrono::milliseconds tick{120};
  std::function<std::int64_t()> now;  // ms since the epoch; the system clock when empty
};

void follow_game(const std::shared_ptr<const GameHost>& host, StartedGame game,
                 FollowOptions options = {});

}  // namespace quarn
