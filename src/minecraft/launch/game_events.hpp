#pragma once
// The payloads of `game://started` and `game://exited`.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/json.hpp"

namespace quarn {

struct GameStarted {
  std::string instance_id;
  std::uint32_t pid = 0;
};

struct GameExited {
  std::string instance_id;
  std::optional<int> code;  // none when a signal ended the game
  bool crashed = false;
  bool killed = false;
  std::optional<std::string> crash_report;  // the report's path
  std::vector<std::string> tail;            // the last lines of the output
  std::uint64_t played_secs = 0;
};

void write_node(json::Writer& w, const GameStarted& v);
std::string ts_node(json::TsSink& ts, std::type_identity<GameStarted>);
void write_node(json::Writer& w, const GameExited& v);
std::string ts_node(json::TsSink& ts, std::type_identity<GameExited>);

}  // namespace quarn
