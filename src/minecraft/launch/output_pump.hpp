#pragma once
// The one consumer of a running game's output: follows the player's place,
// turns moments into memories, batches lines into `game://log` and keeps the
// last lines for the exit report. Both are bounded in bytes as well as lines,
// so a game that writes without line feeds costs no more than one that
// writes ordinary lines.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "minecraft/launch/game_output.hpp"
#include "minecraft/launch/memory_seam.hpp"

namespace quarn {

// A batch goes out at 400 lines or 1 MiB of text, whichever comes first; a
// line longer than that goes alone.
inline constexpr std::size_t kBatchLines = 400;
inline constexpr std::size_t kBatchBytes = 1 << 20;
// The exit report's tail: the last 40 lines within 256 KiB; the oldest of
// them keeps only its end when that is what fits.
inline constexpr std::size_t kTailLines = 40;
inline constexpr std::size_t kTailBytes = 256 << 10;

struct PumpOptions {
  std::chrono::milliseconds tick{120};
  // Replaced by "<access token hidden>" in every field of every line before
  // anything else sees it; empty: nothing is hidden.
  std::string access_token;
};

// Runs until the output has closed; returns the texts of the tail, oldest
// first.
std::vector<std::string> pump_game_output(std::shared_ptr<const GameHost> host,
                                          std::string instance_id,
                                          std::shared_ptr<const GameSession> session,
                                          std::shared_ptr<MatcherSlot> matchers,
                                          std::shared_ptr<GameOutput> output,
                                          std::shared_ptr<ClipRecorder> clip, PumpOptions options);

}  // namespace quarn
