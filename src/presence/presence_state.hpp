#pragma once
// What the rich presence shows and the connection it shows it over: the
// launch tells it where each running game is, the presence loop reads the
// newest and talks to Discord.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "presence/presence_session.hpp"
#include "tasks/sync.hpp"
#include "util/guarded.hpp"

namespace quarn {

class DiscordClient;

class PresenceState {
 public:
  // Shows the instance's game, newest of all, in place of an older session
  // of the same instance, and wakes the loop.
  void show(PresenceSession session);
  // Moves the instance's game to `place`; wakes the loop when that changed.
  void move(const std::string& instance_id, const PresencePlace& place);
  // Stops showing the instance's game and wakes the loop.
  void drop(const std::string& instance_id);
  std::optional<PresenceSession> newest() const;
  std::vector<PresenceSession> sessions() const;

  // Wakes the loop early (a change, a test).
  void wake() { wakeups_.notify_one(); }
  // Waits for a wake-up or the time-out; true when woken.
  bool wait_for(std::chrono::milliseconds timeout) { return wakeups_.wait_for(timeout); }

  // The open Discord connection; the lock is held over a whole exchange, so
  // the exit's clear waits for it only until its deadline.
  Guarded<std::shared_ptr<DiscordClient>, std::timed_mutex> connection;

 private:
  Guarded<std::vector<PresenceSession>> sessions_;
  Notifier wakeups_;
};

}  // namespace quarn
