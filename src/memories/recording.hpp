#pragma once
// A moment of play made into a memory: the record completed from the running
// game, then saved in the background with its picture and, while clips are
// recorded, its clip, each step announced to the web UI.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "memories/memory.hpp"
#include "minecraft/launch/memory_seam.hpp"

namespace quarn {

struct SaveOptions {
  // How long after the moment its picture is taken: the game has drawn the
  // announcement by then.
  std::chrono::milliseconds wait{900};
};

// "%Y%m%d-%H%M%S" of `at` (ms since the epoch) in local time, "-", and 6
// random lower-case hex digits: 22 characters.
std::string memory_id_at(std::int64_t at);

// Completes the memory (a fresh id and `at` from one instant, the instance
// of the session, the world of a singleplayer place, the server's known name
// else its address, "Realms" for a server without one) and starts
// save_memory with the run's clip recorder when "clips" is on now. Returns
// at once; runs on the pump's thread and lists "saves" there.
void record_memory(PlayContext& ctx, MomentEvent event, SaveOptions options = {});

// After options.wait, on a runtime worker: the picture and the record through
// the media seam (the record alone when no capture is built) on the blocking
// pool, "memory://added"; then, when a recorder came along, the clip and
// "memory://updated" when it gave one. A failed save sends nothing. The job
// holds the host and the recorder until it ends.
void save_memory(std::shared_ptr<const GameHost> host, Memory memory,
                 std::shared_ptr<ClipRecorder> clip, std::uint32_t pid, SaveOptions options = {});

}  // namespace quarn
