/*
 * Tracks instances in two collections, those being started and those running, behind a single
 * guard. A launch claims an id, adds the game once there is one, and later calls release and
 * remove, which each clear only their own collection. The rest of the code asks through the
 * queries or requests a stop, and the field table at the end gives the listed rows their JSON and
 * TypeScript forms.
 */
#include "state/running_games.hpp"

namespace quarn {

Status RunningGames::claim(const std::string& id) {
  // Both checks and the insert happen under one lock, so of two simultaneous claims on an id only
  // one succeeds.
  return games_.with_locked([&](Games& g) -> Status {
    if (g.running.contains(id)) return fail(Error::msg("This instance is already running."));
    // The insert is itself the test: second is false when the id was already in the set.
    if (!g.starting.insert(id).second)
      return fail(Error::msg("This instance is already starting."));
    return ok();
  });
}

void RunningGames::release(const std::string& id) {
  games_.with_locked([&](Games& g) { g.starting.erase(id); });
}

void RunningGames::add(const std::string& id, std::shared_ptr<RunningGame> game) {
  // An existing entry for the id is replaced. The claim is left in place, so an id can be starting
  // and running at once until release is called.
  games_.with_locked([&](Games& g) { g.running[id] = std::move(game); });
}

void RunningGames::remove(const std::string& id) {
  games_.with_locked([&](Games& g) { g.running.erase(id); });
}

bool RunningGames::is_running(const std::string& id) const {
  return games_.with_locked([&](const Games& g) { return g.running.contains(id); });
}

bool RunningGames::is_starting_or_running(const std::string& id) const {
  return games_.with_locked(
      [&](const Games& g) { return g.starting.contains(id) || g.running.contains(id); });
}

bool RunningGames::any_starting_or_running() const {
  return games_.with_locked(
      [](const Games& g) { return !g.starting.empty() || !g.running.empty(); });
}

std::vector<RunningGameInfo> RunningGames::list() const {
  return games_.with_locked([](const Games& g) {
    std::vector<RunningGameInfo> out;
    // The values are copied out under the lock, so the caller's list stays valid after a game is
    // removed.
    for (const auto& [id, game] : g.running) out.push_back({id, game->pid, game->started_at});
    return out;
  });
}

bool RunningGames::request_stop(const std::string& id) {
  return games_.with_locked([&](Games& g) {
    auto it = g.running.find(id);
    if (it == g.running.end()) return false;
    // With no receiver left there is nobody to tell, yet the answer is still true, because the
    // game stays listed until remove is called.
    if (it->second->stop.receiver_alive()) it->second->stop.send(true);
    return true;
  });
}

namespace {

const std::vector<json::Field<RunningGameInfo>>& running_game_fields() {
  // The writer and the TypeScript type share this table, so a field added here appears in both.
  static const std::vector<json::Field<RunningGameInfo>> fields{
      json::field("instanceId", &RunningGameInfo::instance_id),
      json::field("pid", &RunningGameInfo::pid),
      json::field("startedAt", &RunningGameInfo::started_at),
  };
  return fields;
}

}  // namespace

void write_node(json::Writer& w, const RunningGameInfo& v) {
  json::write_record(w, v, running_game_fields());
}

std::string ts_node(json::TsSink& ts, std::type_identity<RunningGameInfo>) {
  return json::ts_record(ts, "RunningInstance", running_game_fields());
}

}  // namespace quarn
