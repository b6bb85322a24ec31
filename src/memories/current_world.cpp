/*
 * Looks at each folder under "saves" once and carries the best candidate along, so the answer is
 * the latest lock time that is recent enough.
 */
#include "memories/current_world.hpp"

#include "platform/dir_listing.hpp"
#include "platform/fs.hpp"
#include "util/text.hpp"

namespace quarn {

std::optional<std::string> current_world(const std::filesystem::path& game_dir,
                                         std::int64_t start_time) {
  const auto saves = game_dir / "saves";
  auto listing = list_dir(saves, Links::Follow);
  if (!listing) return std::nullopt;
  // A world opened just before the game's start time was taken still counts.
  const std::int64_t earliest = start_time - 5000;
  std::optional<std::string> best;
  std::int64_t best_time = 0;
  for (const DirEntry& entry : listing->entries) {
    if (entry.name == "." || entry.name == "..") continue;
    auto lock = file_info(saves / entry.name / "session.lock");
    if (!lock) continue;
    const std::int64_t changed = lock->modified_ms();
    // With start_time 100000 the limit is 95000: a lock at 94999 is passed over, one at 95000
    // counts. Testing `best` first keeps the initial 0 in best_time from deciding.
    if (changed < earliest || (best && changed <= best_time)) continue;
    best = lossy_utf8(entry.name);
    best_time = changed;
  }
  return best;
}

}  // namespace quarn
