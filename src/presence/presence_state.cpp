/*
 * Keeps the running games' sessions in one guarded list, the last shown at the back, and finishes
 * each change inside with_locked before waking the loop, so the loop then finds it.
 */
#include "presence/presence_state.hpp"

#include <algorithm>

namespace quarn {

void PresenceState::show(PresenceSession session) {
  sessions_.with_locked([&](auto& sessions) {
    std::erase_if(sessions, [&](const auto& s) { return s.instance_id == session.instance_id; });
    sessions.push_back(std::move(session));
  });
  wake();
}

// The session keeps its position, so moving an older game doesn't make it the newest; an unknown
// id or an unchanged place wakes nobody.
void PresenceState::move(const std::string& instance_id, const PresencePlace& place) {
  bool changed = sessions_.with_locked([&](auto& sessions) {
    for (auto& s : sessions) {
      if (s.instance_id != instance_id) continue;
      if (s.place == place) return false;
      s.place = place;
      return true;
    }
    return false;
  });
  if (changed) wake();
}

void PresenceState::drop(const std::string& instance_id) {
  sessions_.with_locked([&](auto& sessions) {
    std::erase_if(sessions, [&](const auto& s) { return s.instance_id == instance_id; });
  });
  wake();
}

std::optional<PresenceSession> PresenceState::newest() const {
  return sessions_.with_locked([](const auto& sessions) -> std::optional<PresenceSession> {
    if (sessions.empty()) return std::nullopt;
    return sessions.back();
  });
}

std::vector<PresenceSession> PresenceState::sessions() const {
  return sessions_.copy();
}

}  // namespace quarn
