#pragma once
// What the output pump and the launch hand to the memories subsystem, whose
// install step fills every slot.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "minecraft/launch/game_host.hpp"
#include "minecraft/launch/session.hpp"
#include "presence/presence_session.hpp"

namespace quarn {

struct ClipRecorder;  // made and run by the capture subsystem
struct Settings;

enum class AdvancementFrame { Task, Goal, Challenge };

struct Spot {
  std::string dimension;
  std::optional<std::string> biome;
  std::optional<std::string> biome_name;
  std::int64_t x = 0, y = 0, z = 0;
  bool operator==(const Spot&) const = default;
};

struct MomentEvent {
  std::string category;
  std::string title;
  std::string description;
  std::string advancement;
  std::optional<std::string> advancement_id;
  std::optional<Spot> spot;
  bool operator==(const MomentEvent&) const = default;
};

struct ChatPattern {
  std::string prefix;
  std::string separator;
  std::string suffix;
  bool advancement_first = false;
  AdvancementFrame frame = AdvancementFrame::Task;
};

struct AdvancementMatchers {
  std::vector<ChatPattern> patterns;
  std::map<std::string, std::string> titles;        // display title → id
  std::map<std::string, std::string> descriptions;  // id → description
};

// Filled once by the loader; read without waiting once marked filled.
class MatcherSlot {
 public:
  void fill(AdvancementMatchers m) {
    if (filled_.load()) return;
    value_ = std::move(m);
    filled_.store(true, std::memory_order_release);
  }
  const AdvancementMatchers* get() const {
    return filled_.load(std::memory_order_acquire) ? &value_ : nullptr;
  }

 private:
  std::atomic<bool> filled_{false};
  AdvancementMatchers value_;
};

struct PlayContext {
  PresencePlace place;
  std::shared_ptr<const GameHost> host;
  std::shared_ptr<const GameSession> session;
  std::shared_ptr<MatcherSlot> matchers;
  std::set<std::string> seen_advancements;
  std::shared_ptr<ClipRecorder> clip;
  bool moments_ready = false;
};

struct MemorySeam {
  std::function<void(PlayContext&, MomentEvent)> record_memory;
  std::function<void(PlayContext&, std::optional<std::string> id, AdvancementFrame frame,
                     std::string title, std::optional<std::string> description,
                     std::optional<Spot> spot)>
      find_advancement;
  std::function<std::optional<std::string>(const std::filesystem::path& game_dir,
                                           std::int64_t start_time)>
      current_world;
  std::function<void(const std::filesystem::path& assets, std::shared_ptr<const GameSession>,
                     std::shared_ptr<MatcherSlot>)>
      load_advancement_matchers;
  // Starts recording the game's window when the settings copy has memories
  // and clips both on; null when they are off or recording can't start.
  // Called once per game, after its output readers start.
  std::function<std::shared_ptr<ClipRecorder>(const Folders&, const GameSession&, const Settings&)>
      start_clip_recorder;
};

}  // namespace quarn
