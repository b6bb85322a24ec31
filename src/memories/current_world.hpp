#pragma once
// Which singleplayer world a running game has open, told by the lock file
// the game keeps in each world it opens.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quarn {

// The folder name under "saves" of `game_dir` whose "session.lock" changed
// last, counting only locks no older than 5 s before `start_time` (ms since
// the epoch): a world left from an earlier run is never taken. Equal times go
// to the first world listed. None when "saves" can't be listed or no world
// qualifies. Blocks on the disk for one listing.
std::optional<std::string> current_world(const std::filesystem::path& game_dir,
                                         std::int64_t start_time);

}  // namespace quarn
