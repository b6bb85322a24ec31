#pragma once
// A game's start and end as the page hears of them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/event.hpp"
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

inline constexpr Event<GameStarted> kGameStarted{"game://started"};
inline constexpr Event<GameExited> kGameExited{"game://exited"};

}  // namespace quarn
