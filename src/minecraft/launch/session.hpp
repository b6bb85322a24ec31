#pragma once
// The records of one launched game.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "instances/record.hpp"
#include "util/json.hpp"

namespace quarn {

struct LaunchOptions {
  std::optional<std::string> world;
  std::optional<std::string> server;
};

json::ReadResult<LaunchOptions> launch_options_from_node(const json::Node& node, json::Road road);
std::string ts_node(json::TsSink& ts, std::type_identity<LaunchOptions>);

struct LaunchAuth {
  std::string name;
  std::string uuid;
  std::string access_token;
  std::string xuid;  // "0" when the token came without one
  std::string user_type = "msa";
};

// Shared and read-only once the game has started.
struct GameSession {
  Instance instance;
  std::filesystem::path game_dir;
  std::filesystem::path client_jar;
  std::optional<std::string> asset_index;
  std::string player_name;
  std::int64_t start_time = 0;  // ms since the epoch
  std::uint32_t pid = 0;
};

}  // namespace quarn
