#pragma once
// The one consumer of a running game's output: follows the player's place,
// turns moments into memories, batches lines into `game://log` and keeps the
// last lines for the exit report.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "minecraft/launch/game_output.hpp"
#include "minecraft/launch/memory_seam.hpp"

namespace quarn {

struct AppState;

inline constexpr std::size_t kBatchLines = 400;
inline constexpr std::size_t kTailLines = 40;

struct PumpOptions {
  std::chrono::milliseconds tick{120};
  // Replaced by "<access token hidden>" in every line before anything else
  // sees it; empty: nothing is hidden.
  std::string access_token;
};

// Runs until the output channel has closed; returns the texts of the last
// 40 lines, oldest first.
std::vector<std::string> pump_game_output(std::shared_ptr<AppState> state, std::string instance_id,
                                          std::shared_ptr<const GameSession> session,
                                          std::shared_ptr<MatcherSlot> matchers,
                                          std::shared_ptr<GameOutput> output,
                                          std::shared_ptr<ClipRecorder> clip, PumpOptions options);

std::string game_log_payload(std::string_view instance_id, const std::vector<GameLogLine>& lines);

// Every occurrence of `token` (when not empty) in `text` replaced.
std::string hide_token(std::string text, std::string_view token, std::string_view with);

}  // namespace quarn
